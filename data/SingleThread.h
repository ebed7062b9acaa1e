#pragma once

#include <QCoreApplication>
#include <QThread>

/// The program runs its windows and its database on one thread: the connection list,
/// the engine's error list and the prompter are plain globals without locks. Each
/// keeps one of these beside it; in debug builds check() asserts that the caller is
/// on the application's thread, or, before there is an application (tools, tests
/// without one), on the thread that first used it.
class SingleThreadCheck
{
public:
    void check()
    {
#ifndef QT_NO_DEBUG
        QThread* expected = nullptr;
        if (const QCoreApplication* app = QCoreApplication::instance())
            expected = app->thread();
        if (!m_first)
            m_first = QThread::currentThread();
        if (!expected)
            expected = m_first;
        Q_ASSERT_X(QThread::currentThread() == expected, "SingleThreadCheck",
                   "the database and the windows are used from one thread only");
#endif
    }

private:
    QThread* m_first = nullptr;
};
