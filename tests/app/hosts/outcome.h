#pragma once
// How a HostApi operation ended, as text a test can compare: the result
// shown, "done" for an operation without one, or the failure with its kind
// as the engine tells them apart: "PartlySent: {text}" (the printer took part
// of it), "Stopped: {text}" (the program is stopping), "NotAnswering: {text}"
// (a printer that took the connection keeps silent), else "Failure: {text}".

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <QCoro/QCoroTask>

#include "core/failure.h"
#include "engine/engine_errors.h"
#include "engine/host_api.h"

namespace kamuro::test {

inline std::string show(const std::string& text) { return text; }

inline std::string show(const std::optional<std::string>& text) { return text ? "some:" + *text : "none"; }

inline std::string show(const std::vector<std::string>& texts)
{
    std::string shown;
    for (const std::string& text : texts) shown += (shown.empty() ? "" : "|") + text;
    return shown;
}

inline std::string show(const HostInfo& info) { return show(std::vector{info.host, info.os, info.version, info.docs}); }

inline std::string show(const DirCheck& check)
{
    return std::string("exists=") + (check.exists ? "1" : "0") + " writable=" + (check.writable ? "1" : "0") +
           " error=" + show(check.error);
}

// "stopped [paused,media-empty-error] accepting=0 job=some:held"
inline std::string show(const SpoolerStatus& status)
{
    return status.state + " [" + show(status.reasons) + "] accepting=" + (status.accepting ? "1" : "0") +
           " job=" + show(status.jobState);
}

// "RAW job=12"
inline std::string show(const SpooledDocument& document) { return document.dataType + " job=" + document.jobId; }

// How an operation ended: its result shown as text, or its failure.
// Exceptions are caught in here: one escaping a task run by QCoro::waitFor
// would leave its event loop running for ever.
template <typename T>
QCoro::Task<std::string> outcome(QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            co_return "done";
        } else {
            co_return show(co_await task);
        }
    } catch (const PartlySent& failure) {
        co_return std::string("PartlySent: ") + failure.what();
    } catch (const Stopped& failure) {
        co_return std::string("Stopped: ") + failure.what();
    } catch (const NotAnswering& failure) {
        co_return std::string("NotAnswering: ") + failure.what();
    } catch (const Failure& failure) {
        co_return std::string("Failure: ") + failure.what();
    } catch (const std::exception& other) {
        co_return std::string("not a Failure: ") + other.what();
    }
}

// Runs `task` to its end and shows how it ended.
template <typename T>
std::string ending(QCoro::Task<T> task)
{
    return QCoro::waitFor(outcome(std::move(task)));
}

} // namespace kamuro::test
