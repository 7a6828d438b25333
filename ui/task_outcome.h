#pragma once
// What an engine or host operation came to, for a view to show: the value it
// returned, or the message of the failure it threw. A view awaits this, never
// the operation itself, so no failure escapes into the event loop and the
// view is called back only while it lives (QCoro::connect with the view as
// context): the coroutine below holds nothing of the view.

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QString>

#include <QCoro/QCoroTask>

namespace kamuro::ui {

template <class T>
struct Outcome {
    std::optional<T> value;    // set when the operation returned
    QString failure;           // the failure's message; empty when it returned
    std::exception_ptr thrown; // what it threw, for a view that tells failures apart
    bool ok() const { return value.has_value(); }
};

template <>
struct Outcome<void> {
    bool returned = false;
    QString failure;
    std::exception_ptr thrown;
    bool ok() const { return returned; }
};

// Whether the operation failed with an `E` (or a kind of it).
template <class E, class T>
bool threw(const Outcome<T>& outcome)
{
    if (!outcome.thrown) return false;
    try {
        std::rethrow_exception(outcome.thrown);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Awaits `task` (already started: an engine or host call) and catches what
// it throws. A failure's message is its what() as UTF-8; anything thrown that
// is no std::exception fails with no message (nothing to show).
template <class T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.returned = true;
        } else {
            T value = co_await std::move(task);
            outcome.value = std::move(value);
        }
    } catch (const std::exception& failure) {
        outcome.failure = QString::fromUtf8(failure.what());
        outcome.thrown = std::current_exception();
    } catch (...) {
        outcome.failure.clear();
        outcome.thrown = std::current_exception();
    }
    co_return outcome;
}

} // namespace kamuro::ui
