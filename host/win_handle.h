#pragma once
// A Windows file handle closed when it goes out of scope.

#include <windows.h>

namespace kamuro::host {

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Closes now; answers false when the system reports a failure (a network
    // folder may report a failed write only here).
    bool close()
    {
        if (m_handle == INVALID_HANDLE_VALUE) return true;
        const BOOL ok = ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return ok != FALSE;
    }

private:
    HANDLE m_handle;
};

} // namespace kamuro::host
