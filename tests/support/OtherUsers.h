#pragma once

// Other users of the machine, for the tests that act as one of them (only root can).
// A process started as another user runs only what that user may reach: the test's
// build tree may stand in a folder no one else may enter (a clone in a fresh
// `mktemp -d`), so a program it starts as that user runs from a copy in a folder that
// user can reach.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>
#include <utility>

#include <sys/types.h>

namespace OtherUsers {

/// The user and group id of the account name: a real account, made with useradd (a
/// system account without a home) where it is missing and the test runs as root and the
/// tool is there; nothing otherwise.
std::optional<std::pair<uid_t, gid_t>> account(const char* name);

/// Why the user uid of group gid (and no other groups) may not reach path with the
/// access mode (R_OK, W_OK, X_OK, F_OK) asked; "" when it may. Asked by a child process
/// that has become that user, so that every folder on the way counts.
QString cannotReach(uid_t uid, gid_t gid, const QString& path, int mode);

/// A copy of the program at path, in a folder of its own that every user may enter,
/// made once per test process; "" when it cannot be made (why says so).
QString runnableCopy(const QString& path, QString& why);

} // namespace OtherUsers

/// How a program that a test started went: whether it started at all (error says why
/// not), whether it ended within the tests' deadline, its exit code and its output.
struct ProgramRun
{
    bool started = false;
    bool ended = false;
    int code = -1;
    QString error;
    QString out;
    QString err;
    /// The failure a test reports when the program did not start or did not end; ""
    /// when it ended.
    QString failure(const QString& what) const;
};

/// Runs program with args in env; modify, when given, runs in the child before the
/// program (to become another user). Waits for its end up to the tests' deadline, then
/// kills it.
ProgramRun runProgram(const QString& program, const QStringList& args,
                      const QProcessEnvironment& env, const std::function<void()>& modify = {});
