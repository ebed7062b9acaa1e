#include "tests/support/OtherProcess.h"

#include <QtGlobal>

#include <cerrno>
#include <exception>
#include <utility>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(std::exchange(fd, -1));
}

// Never a signal when the other end is gone (a process that has ended).
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

/// One byte, or false at the end of the channel.
bool readByte(int fd, char& c)
{
    ssize_t n = 0;
    do {
        n = ::read(fd, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1;
}

} // namespace

void OtherProcess::Child::ready(bool ok)
{
    if (m_ready < 0)
        return;
    const char c = ok ? '1' : '0';
    writeAll(m_ready, &c, 1);
    closeFd(m_ready);
}

void OtherProcess::Child::waitForRelease()
{
    char c = 0;
    (void)readByte(m_hold, c);
}

void OtherProcess::Child::tell(const QByteArray& text)
{
    writeAll(m_told, text.constData(), size_t(text.size()));
}

bool OtherProcess::run(const std::function<int(Child&)>& work)
{
    stop();
    // Each channel a pair of sockets, [0] the test's end, [1] the child's: a write to one
    // whose other end is gone fails rather than ending the writer. Every end is closed in
    // both processes whatever fails: each pair made, none left.
    int ready[2] = {-1, -1};
    int told[2] = {-1, -1};
    int hold[2] = {-1, -1};
    const auto closeChannels = [&] {
        for (int* pair : {ready, told, hold}) {
            closeFd(pair[0]);
            closeFd(pair[1]);
        }
    };
    for (int* pair : {ready, told, hold}) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            closeChannels();
            return false;
        }
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        closeChannels();
        return false;
    }
    if (pid == 0) {
        Child child;
        child.m_ready = std::exchange(ready[1], -1);
        child.m_told = std::exchange(told[1], -1);
        child.m_hold = std::exchange(hold[1], -1);
        closeChannels();
        int code = 1;
        try {
            code = work(child);
        } catch (const std::exception& e) {
            qWarning("other process: %s", e.what());
        } catch (...) {
        }
        ::_exit(code);
    }
    m_pid = pid;
    m_running = true;
    m_code = -1;
    m_ready = std::exchange(ready[0], -1);
    m_told = std::exchange(told[0], -1);
    m_release = std::exchange(hold[0], -1);
    closeChannels();
    return true;
}

bool OtherProcess::waitForReady()
{
    if (m_ready < 0)
        return false;
    char c = 0;
    const bool said = readByte(m_ready, c);
    closeFd(m_ready);
    return said && c == '1';
}

bool OtherProcess::start(const std::function<bool()>& setup, bool keepRunning)
{
    const bool started = run([&setup, keepRunning](Child& child) {
        bool ok = false;
        try {
            ok = setup();
        } catch (...) {
        }
        child.ready(ok);
        if (keepRunning)
            child.waitForRelease();
        return 0;
    });
    const bool done = started && waitForReady();
    if (!keepRunning)
        stop();
    return done;
}

void OtherProcess::release()
{
    if (m_release < 0)
        return;
    // A byte, not only the end of the channel: another child forked meanwhile holds its end
    // too.
    const char c = 'g';
    writeAll(m_release, &c, 1);
    closeFd(m_release);
}

bool OtherProcess::ended(int* code)
{
    reap(WNOHANG);
    if (!m_running && code)
        *code = m_code;
    return !m_running;
}

int OtherProcess::finish(QByteArray* told)
{
    release();
    // Read to its end before the wait: a child that tells much would wait on a full channel.
    if (m_told >= 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_told, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0 && told)
                told->append(buffer, n);
        }
    }
    reap(0);
    closeAll();
    return m_code;
}

void OtherProcess::kill()
{
    if (m_running)
        ::kill(m_pid, SIGKILL);
    reap(0);
    closeAll();
}

void OtherProcess::reap(int options)
{
    if (!m_running)
        return;
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(m_pid, &status, options);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return;
    m_running = false;
    m_code = got == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void OtherProcess::closeAll()
{
    closeFd(m_ready);
    closeFd(m_told);
    closeFd(m_release);
}
