#pragma once

// How long a test waits for what must come: another process's answer or its end, a
// file, a window shown, activated or placed, a timer's work. A sanitized build on a busy
// two-core machine meets it; a wait ends as soon as what it waits for comes, so the
// deadline costs nothing when all is quick. A check that something does NOT happen
// keeps its own short window instead.
//
// Header only and free of Qt, so that the helper programs the tests start use it too.

namespace TestWait {

/// Milliseconds: for QProcess::waitFor*, QTest::qWaitFor*, QTRY_*_WITH_TIMEOUT, and
/// a helper's wait for the database.
inline constexpr int Deadline = 60 * 1000;

/// Seconds a helper program started by a test lives at most (its alarm): longer than a
/// test's whole exchange with it on a slow run, so that it only ends one that a test
/// which died left behind.
inline constexpr unsigned HelperLifetime = 5 * Deadline / 1000;

} // namespace TestWait
