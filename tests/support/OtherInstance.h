#pragma once

#include "tests/support/OtherProcess.h"

#include <QString>

/// Another running instance of the program that holds the database open (a child
/// process), optionally in the middle of a write that locks the whole file. It holds
/// the file until stopped or destroyed. Nothing of this process's connections need be
/// closed first: the child opens its own.
class OtherInstance : public OtherProcess
{
public:
    enum Mode
    {
        Connected,
        Writing
    };

    /// Starts the child on the database at path; true once it holds the file.
    bool start(const QString& path, Mode mode);
};
