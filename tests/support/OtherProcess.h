#pragma once

#include <QByteArray>

#include <functional>

#include <sys/types.h>

/// Another process of a test, a fork of it: its work runs there, meets the test where the
/// test wants it (it says it is ready, then waits to be let go on), and ends with an exit
/// code and any text it told. Nothing it makes is cleaned up there.
class OtherProcess
{
public:
    /// What the work does in the other process to meet the test.
    class Child
    {
    public:
        /// Tells the test that the process stands where the test wants it: waitForReady()
        /// returns ok. Said once; later calls say nothing.
        void ready(bool ok = true);
        /// Waits until the test lets the process go on (release(), finish(), stop()).
        void waitForRelease();
        /// Hands text to the test, which finish() gives back.
        void tell(const QByteArray& text);

    private:
        friend class OtherProcess;
        int m_ready = -1;
        int m_told = -1;
        int m_hold = -1;
    };

    OtherProcess() = default;
    ~OtherProcess() { stop(); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    /// Runs work in a new process, which ends with the exit code work returns (1 when it
    /// throws). False when no process could be started.
    bool run(const std::function<int(Child&)>& work);
    /// Waits until the process says it is ready: what it said; false when it ended (or was
    /// never started) without saying so.
    bool waitForReady();

    /// Runs setup in a new process; what it makes is never cleaned up there. True when
    /// setup returned true (false too when the process died in it). The process then
    /// either ends at once (as when it is killed midway) or goes on holding what setup
    /// made until stopped or destroyed.
    bool start(const std::function<bool()>& setup, bool keepRunning);

    /// Lets the process go on past its wait for the release.
    void release();
    /// Whether the process has ended, without waiting for it; code, when given and it
    /// has, gets its exit code (-1 when it did not exit, killed say).
    bool ended(int* code = nullptr);
    /// Lets the process go on and waits for its end: its exit code (-1 when it did not
    /// exit, or none was started); told, when given, gets all the text it told.
    int finish(QByteArray* told = nullptr);
    /// Ends the process where it stands and waits for it.
    void kill();
    /// Lets the process end and waits for it.
    void stop() { finish(); }
    /// The process's id, also once it has ended; -1 when none was started.
    pid_t pid() const { return m_pid; }

private:
    void reap(int options);
    void closeAll();

    pid_t m_pid = -1;
    bool m_running = false;
    int m_code = -1;
    int m_ready = -1;
    int m_told = -1;
    int m_release = -1;
};
