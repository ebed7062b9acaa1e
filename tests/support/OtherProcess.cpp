#include "tests/support/OtherProcess.h"

#include <sys/wait.h>
#include <unistd.h>

bool OtherProcess::start(const std::function<bool()>& setup, bool keepRunning)
{
    int ready[2];
    int hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0)
        return false;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        char ok = '0';
        try {
            ok = setup() ? '1' : '0';
        } catch (...) {
        }
        (void)!::write(ready[1], &ok, 1);
        if (keepRunning) {
            char c;
            (void)!::read(hold[0], &c, 1);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    m_release = hold[1];
    char c = 0;
    const bool got = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    const bool done = m_pid > 0 && got && c == '1';
    if (!keepRunning)
        stop();
    return done;
}

void OtherProcess::stop()
{
    if (m_release >= 0)
        ::close(m_release);
    m_release = -1;
    if (m_pid > 0)
        ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
