#pragma once
// The one failure model of the host services: an exception whose message is
// the text the command layer answers (English unless a Russian text is the
// user's own).
//
// Most failures leave nothing behind on the machine. Two need the caller to
// know more than the text, and say so by their kind: a transfer that handed
// part of a document to a device before it broke (whether the device prints
// is unknown), and a call cut short because the program is stopping (the job
// it served is settled at the next start, not now). A question to a device
// that connects but keeps silent says so by its kind as well.

#include <stdexcept>
#include <string>

#include "host/stop_request.h"

namespace kamuro::host {

enum class FailureKind {
    Failed,       // nothing reached the device, or what did counts for nothing
    PartlySent,   // part of a document reached the device before the failure
    Stopped,      // ended by the stop request (host/stop_request.h)
    NotAnswering, // the device took the connection but did not answer in time
};

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message, FailureKind kind = FailureKind::Failed)
        : std::runtime_error(message), m_kind(kind)
    {
    }

    FailureKind kind() const { return m_kind; }

private:
    FailureKind m_kind;
};

// A device took some bytes of a document and then the transfer failed.
class PartlySentError : public HostError {
public:
    explicit PartlySentError(const std::string& message) : HostError(message, FailureKind::PartlySent) {}
};

// A device that took the connection and then kept silent: it is there but
// does not answer, which is not the same as one that refuses.
class NotAnsweringError : public HostError {
public:
    explicit NotAnsweringError(const std::string& message) : HostError(message, FailureKind::NotAnswering) {}
};

// A wait given up because the program is stopping; its text is kStopped.
class StoppedError : public HostError {
public:
    StoppedError() : HostError(kStopped, FailureKind::Stopped) {}
};

} // namespace kamuro::host
