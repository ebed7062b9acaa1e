#pragma once

#include <QCoreApplication>
#include <QThread>

/// The program runs its windows and its database on one thread: the connection list,
/// the engine's error list and the prompter are plain globals without locks. Each
/// keeps one of these beside it; check() stops the program when the caller is not on
/// the application's thread, or, before there is an application (tools, tests without
/// one), on the thread that first used it. It costs a comparison, so it stays on in
/// every build.
class SingleThreadCheck
{
public:
    void check()
    {
        QThread* expected = nullptr;
        if (const QCoreApplication* app = QCoreApplication::instance())
            expected = app->thread();
        if (!m_first)
            m_first = QThread::currentThread();
        if (!expected)
            expected = m_first;
        if (QThread::currentThread() != expected)
            qFatal("SingleThreadCheck: the database and the windows are used from one thread only");
    }

private:
    QThread* m_first = nullptr;
};
