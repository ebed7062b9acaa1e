#pragma once

// Failures and races no test folder gives on its own, for the program's own file code:
// included by that code and the tests, never by the program around them.

#include "files/CheckedFile.h"

#include <QString>

#include <functional>

#include <sys/types.h>

namespace Files::Faults {

// The writer (a checked file, a copy) failing as a full disk does.

/// The write after `writes` successful ones fails with err; a negative count ends it.
void failWriteAfter(int writes, int err);
/// Every write goes to write instead of the system (a disk with little room, say); an
/// empty function ends it.
void writeThrough(std::function<ssize_t(int fd, const char* data, size_t size)> write);
/// The final sync to disk fails with err; 0 ends it.
void failSync(int err);
/// The next syncFolder() fails with err when it opens the folder, or when it syncs it;
/// 0 ends it.
void failFolderOpen(int err);
void failFolderSync(int err);
/// Runs hook with the temporary file's path just before a CheckedFile renames it into
/// place: a test stops the writer there, or races it; an empty hook ends it.
void beforeRename(std::function<void(const QString&)> hook);
/// Runs hook at each step of every commitOver() from now on; an empty hook ends it.
void atReplaceStep(std::function<void(CheckedFile::Step)> hook);
/// The next swap back of another program's save in commitOver() fails with err; 0 ends it.
void failSwapBack(int err);
/// The next keeping aside of such a save under a name of its own fails with err; 0 ends
/// it.
void failKeepAside(int err);
/// The next putting back of such a save in the file's place (a rename, or the swap of a
/// newest save) fails with err; 0 ends it.
void failPutBack(int err);

// A lock file failing as a full disk or a refusal does.

/// Every open of a lock file from now on fails with err; 0 ends it.
void failLockFile(int err);
/// Every take of a whole file's lock from now on fails with err; 0 ends it.
void failLockWhole(int err);

// Links refused as some file systems refuse them.

/// Every linkFile() from now on is answered by answer (the system's error number it
/// gives, 0 for a link made), which may act in between as another program would; an
/// empty function ends it.
void answerLinks(std::function<int(const QString& from, const QString& to)> answer);

} // namespace Files::Faults
