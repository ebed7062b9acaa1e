/*
 * Helpers for tests that act as another user: looking up or creating an account, asking a forked
 * child that has switched ids whether a path is reachable, and copying a program once into a
 * folder any user can enter. runProgram starts a program through QProcess, optionally running a
 * modifier in the child first, and gathers its exit code and output into a ProgramRun, whose
 * failure() turns a missed start or deadline into a message.
 */
#include "tests/support/OtherUsers.h"

#include "tests/support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OtherUsers {

std::optional<std::pair<uid_t, gid_t>> account(const char* name)
{
    // An existing account is used as it is; creating one is tried only when the name is unknown,
    // and only as root.
    if (const passwd* pw = ::getpwnam(name))
        return std::pair{pw->pw_uid, pw->pw_gid};
    if (::geteuid() != 0)
        return std::nullopt;
    const QString useradd = QStandardPaths::findExecutable(
        QStringLiteral("useradd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (useradd.isEmpty())
        return std::nullopt;
    // The exit status of useradd is not looked at: the second lookup alone decides whether the
    // account now exists.
    QProcess::execute(useradd, {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                QStringLiteral("--user-group"), QStringLiteral("--shell"),
                                QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(name)});
    if (const passwd* pw = ::getpwnam(name))
        return std::pair{pw->pw_uid, pw->pw_gid};
    return std::nullopt;
}

QString cannotReach(uid_t uid, gid_t gid, const QString& path, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    int answer[2];
    // The pipe carries one int from the child: 0 when access succeeded, -1 when switching ids
    // failed, otherwise the errno that access left.
    if (::pipe(answer) != 0)
        return QStringLiteral("no pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        return QStringLiteral("no child process: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (pid == 0) {
        // System calls only in the child of a process that may have threads.
        ::close(answer[0]);
        int error = 0;
        // Groups go first, then the group id, then the user id, because once setuid has dropped
        // root the process may no longer change the others.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            error = -1;
        else if (::access(native.constData(), mode) != 0)
            error = errno;
        (void)!::write(answer[1], &error, sizeof error);
        ::_exit(0);
    }
    ::close(answer[1]);
    // The child never writes -2, and a short read is caught by the size check before the value is
    // used.
    int error = -2;
    const ssize_t got = ::read(answer[0], &error, sizeof error);
    ::close(answer[0]);
    ::waitpid(pid, nullptr, 0);
    const QString who = QStringLiteral("user %1").arg(uid);
    // A child that died before writing gives a short or empty read, reported as no answer.
    if (got != ssize_t(sizeof error))
        return who + QStringLiteral(": the check did not answer");
    if (error == -1)
        return QStringLiteral("could not become ") + who;
    if (error != 0)
        return who + QStringLiteral(" cannot reach ") + path + QStringLiteral(": ") +
               QString::fromLocal8Bit(std::strerror(error));
    return {};
}

QString runnableCopy(const QString& path, QString& why)
{
    // One copy per test process: a program may be tens of megabytes.
    static QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("run-as-XXXXXX")));
    static QString copy;
    static QString failure;
    // Only the first call does any work; every later call returns the cached copy or the cached
    // failure, whatever path it is given.
    if (copy.isEmpty() && failure.isEmpty()) {
        const QString target = folder.filePath(QFileInfo(path).fileName());
        // Both the folder and the copy are made 0755, so that any user can enter the one and run
        // the other.
        if (!folder.isValid())
            failure = QStringLiteral("no folder for a copy of ") + path + QStringLiteral(": ") +
                      folder.errorString();
        else if (::chmod(QFile::encodeName(folder.path()).constData(), 0755) != 0 ||
                 !QFile::copy(path, target) ||
                 ::chmod(QFile::encodeName(target).constData(), 0755) != 0)
            failure = QStringLiteral("could not copy ") + path + QStringLiteral(" to ") + target;
        else
            copy = target;
    }
    // why is set on every call, so it is empty exactly when a copy exists.
    why = failure;
    return copy;
}

} // namespace OtherUsers

QString ProgramRun::failure(const QString& what) const
{
    // started is checked before ended, so a program that never started is reported with the
    // QProcess error text and not as overrunning the deadline.
    if (!started)
        return what + QStringLiteral(" did not start: ") + error;
    if (!ended)
        return what + QStringLiteral(" did not end within a minute");
    return {};
}

ProgramRun runProgram(const QString& program, const QStringList& args,
                      const QProcessEnvironment& env, const std::function<void()>& modify)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // The modifier runs in the forked child before the program is executed, which is where a
    // switch to another user takes effect.
    if (modify)
        p.setChildProcessModifier(modify);
    p.start(program, args);
    ProgramRun run;
    run.started = p.waitForStarted(TestWait::Deadline);
    // A run that failed to start returns with ended false, code -1 and no output.
    if (!run.started) {
        run.error = p.errorString();
        return run;
    }
    run.ended = p.waitForFinished(TestWait::Deadline);
    // A program that overran the deadline is killed and waited for once more before its exit code
    // and output are read.
    if (!run.ended) {
        p.kill();
        p.waitForFinished(TestWait::Deadline);
    }
    run.code = p.exitCode();
    // Standard output is trimmed and standard error kept as it is.
    run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}
