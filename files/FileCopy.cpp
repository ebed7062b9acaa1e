/*
 * Writes, moves and removes files by path. writeCopy() creates a marked file and gives it its
 * mode, lets the caller's fill push blocks through a checked writer, and syncs it; on any failure
 * it removes the name. copyInto() is writeCopy() fed from a descriptor. moveNoReplace() moves by
 * hard link plus removal, so nothing at the target is replaced. The lstat-based helpers never
 * follow a link.
 */
#include "files/FileCopy.h"

#include "files/CheckedFile.h"
#include "files/FileFaults.h"
#include "files/FileIdentity.h"
#include "files/WritingMark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

// A function-local static, empty unless Faults::answerLinks() sets it; while set, linkFile()
// returns its answer instead of calling link(2).
std::function<int(const QString&, const QString&)>& linkAnswer()
{
    static std::function<int(const QString&, const QString&)> answer;
    return answer;
}

} // namespace

bool writeCopy(const QString& target, unsigned mode, const CopyFill& fill, FileFailure& failure,
               PlainFile* held, QString* made)
{
    QByteArray to;
    // With made, createMarked is asked for a name of its own and the name it gave comes back
    // through to and *made; without it, target itself is used.
    PlainFile out =
        createMarked(AT_FDCWD, nativePath(target), made ? NewName::Own : NewName::Given, to);
    if (!out.isOpen()) {
        // Something at target that is not a plain file is reported as EEXIST, with the open's own
        // message.
        failure =
            out.notPlain() ? FileFailure{EEXIST, out.message()} : FileFailure::of(out.error());
        return false;
    }
    if (made)
        *made = QFile::decodeName(to);
    // The name goes while the mark is still held, so no one takes it for a leftover, and
    // no file made under that name since is ever removed.
    auto fail = [&] {
        ::unlink(to.constData());
        // Resetting out closes the descriptor only after the name is gone.
        out = PlainFile();
        return false;
    };
    if (!giveMode(out.fd(), mode)) {
        failure = FileFailure::of(errno);
        return fail();
    }
    int writeError = 0;
    // Handles short writes and retries on EINTR; a real error goes into writeError so it can be
    // reported after fill gives up.
    const auto put = [&](QByteArrayView block) {
        qsizetype done = 0;
        while (done < block.size()) {
            const ssize_t n =
                checkedWrite(out.fd(), block.data() + done, size_t(block.size() - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                writeError = errno;
                return false;
            }
            done += n;
        }
        return true;
    };
    if (!fill(put)) {
        // A fill that stopped without a write error leaves an empty failure; copyInto() then fills
        // in its read error.
        failure = writeError != 0 ? FileFailure::of(writeError) : FileFailure{};
        return fail();
    }
    if (::fsync(out.fd()) != 0) {
        failure = FileFailure::of(errno);
        return fail();
    }
    // Handing the open file to held keeps it open past the return; otherwise out closes it here.
    if (held)
        *held = std::move(out);
    // Otherwise closed here: every byte reached the disk with the sync, so a close that
    // reports an error now changes nothing of the copy that stands.
    return true;
}

bool copyInto(int source, const QString& target, unsigned mode, FileFailure& failure,
              PlainFile* held, QString* made)
{
    int readError = 0;
    const bool copied = writeCopy(
        target, mode,
        [source, &readError](const auto& put) {
            // Rewinds first, so the copy is always the whole source, whatever its offset was.
            // Reads go in 1 MiB blocks until read returns 0.
            if (::lseek(source, 0, SEEK_SET) < 0) {
                readError = errno;
                return false;
            }
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            for (;;) {
                const ssize_t got = ::read(source, buffer.data(), size_t(buffer.size()));
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    readError = errno;
                    return false;
                }
                if (got == 0)
                    return true;
                if (!put(QByteArrayView(buffer.constData(), got)))
                    return false;
            }
        },
        failure, held, made);
    // The read error counts only when writeCopy() recorded no error of its own.
    if (!copied && failure.error == 0 && readError != 0)
        failure = FileFailure::of(readError);
    return copied;
}

int renameFile(const QString& from, const QString& to)
{
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0 ? 0 : errno;
}

int linkFile(const QString& from, const QString& to)
{
    if (linkAnswer())
        return linkAnswer()(from, to);
    return ::link(nativePath(from).constData(), nativePath(to).constData()) == 0 ? 0 : errno;
}

int moveNoReplace(const QString& from, const QString& to, const FileIdentity& moved)
{
    const QByteArray target = nativePath(to);
    const auto holdsMoved = [&](const QByteArray& name) {
        const std::optional<FileIdentity> named = identityAt(AT_FDCWD, name);
        return named && named->sameFile(moved);
    };
    // link(2) never replaces an existing name, so a taken target fails with EEXIST.
    const int linked = linkFile(from, to);
    // Without hard links, the target is checked first, and after the rename the target is looked
    // at again.
    if (linked == EPERM || linked == ENOTSUP || linked == EOPNOTSUPP || linked == EMLINK) {
        // Folders without hard links (some network shares): check, rename, look again.
        if (typeAt(to) != 0)
            return EEXIST;
        if (const int renamed = renameFile(from, to))
            return renamed;
        return holdsMoved(target) ? 0 : kNotTheFileMoved;
    }
    if (linked != 0)
        return linked;
    // The link holds some other file, so from was replaced before the link was made: the new name
    // is removed again.
    if (!holdsMoved(target)) {
        removeEntry(to);
        return kNotTheFileMoved;
    }
    // from is removed only while it still holds the moved file.
    if (holdsMoved(nativePath(from)))
        removeEntry(from);
    return 0;
}

int removeEntry(const QString& path)
{
    const QByteArray native = nativePath(path);
    struct stat st = {};
    // An empty path, or nothing at it, counts as removed; so does a name that vanished before the
    // unlink.
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0)
        return 0;
    if (::unlink(native.constData()) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

int removeUnlessFolder(const QString& path)
{
    const unsigned type = typeAt(path);
    // Folders are left alone and report 0.
    return type == 0 || S_ISDIR(type) ? 0 : removeEntry(path);
}

int writeAccess(const QString& path)
{
    return ::access(nativePath(path).constData(), W_OK) == 0 ? 0 : errno;
}

unsigned typeAt(const QString& path)
{
    struct stat st = {};
    if (path.isEmpty() || ::lstat(nativePath(path).constData(), &st) != 0)
        return 0;
    // Only the file-type bits are returned, and 0 when nothing is there.
    return st.st_mode & S_IFMT;
}

namespace Faults {

void answerLinks(std::function<int(const QString& from, const QString& to)> answer)
{
    linkAnswer() = std::move(answer);
}

} // namespace Faults

} // namespace Files
