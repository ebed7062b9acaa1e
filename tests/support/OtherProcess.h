#pragma once

#include <functional>

#include <sys/types.h>

/// Another process of a test, a fork of it: setup runs there, and the process then either
/// ends at once (as when it is killed midway) or goes on holding what setup made until
/// stopped or destroyed.
class OtherProcess
{
public:
    OtherProcess() = default;
    ~OtherProcess() { stop(); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    /// Runs setup in a new process; what it makes is never cleaned up there. True when
    /// setup returned true (false too when the process died in it).
    bool start(const std::function<bool()>& setup, bool keepRunning);
    /// Lets the process end and waits for it.
    void stop();

private:
    pid_t m_pid = -1;
    int m_release = -1;
};
