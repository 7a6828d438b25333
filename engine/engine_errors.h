#pragma once
// How engine operations fail. Failure (shared with the renderers) carries the
// text the user sees; ConflictError is the machine file job that met foreign
// files; PartlySent and Stopped are host failures that change how the job is
// settled; Cancelled is a request cut off on purpose (kick, stop, unlink, the
// poll's deadline) and is never shown as a failure, so it is not a Failure.

#include <exception>
#include <string>
#include <vector>

#include "core/failure.h"
#include "engine/records.h"

namespace kamuro {

class ConflictError : public Failure {
public:
    ConflictError(const std::string& message, std::vector<FileConflict> conflicts)
        : Failure(message), m_conflicts(std::move(conflicts))
    {
    }

    const std::vector<FileConflict>& conflicts() const { return m_conflicts; }

private:
    std::vector<FileConflict> m_conflicts;
};

// Part of a document reached the device before the host call failed:
// whether it prints is not known, so the job is settled as uncertain.
class PartlySent : public Failure {
public:
    using Failure::Failure;
};

// A host call given up because the program is stopping. The job it served is
// left "working" on disk and settled at the next start, as after a crash;
// code that only shows failures sees an ordinary Failure with the host's text.
class Stopped : public Failure {
public:
    using Failure::Failure;
};

class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// An answer body longer than its request allows (HttpRequest::maxBodyBytes);
// each request turns it into its own text.
class TooLarge : public std::exception {
public:
    const char* what() const noexcept override { return "answer too large"; }
};

} // namespace kamuro
