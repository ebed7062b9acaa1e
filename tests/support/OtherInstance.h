#pragma once

#include <QString>

#include <sys/types.h>

/// Another running instance of the program that holds the database open (a child
/// process), optionally in the middle of a write that locks the whole file. It holds
/// the file until stopped or destroyed. Nothing of this process's connections need be
/// closed first: the child opens its own.
class OtherInstance
{
public:
    enum Mode
    {
        Connected,
        Writing
    };

    OtherInstance() = default;
    ~OtherInstance() { stop(); }
    OtherInstance(const OtherInstance&) = delete;
    OtherInstance& operator=(const OtherInstance&) = delete;

    /// Starts the child on the database at path; true once it holds the file.
    bool start(const QString& path, Mode mode);
    /// Lets the child close the file and waits for its end.
    void stop();

private:
    pid_t m_pid = -1;
    int m_release = -1;
};
