#include "files/LinkTrust.h"

#include "files/Folder.h"
#include "files/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace Files {

namespace {

/// The most links a path may pass through, as the system allows (MAXSYMLINKS).
constexpr int MaxLinks = 40;

/// Whose links a walk follows: only those the link-trust rule allows, or any.
enum class Trust
{
    UserOrRoot,
    Anyone
};

/// Walks path one name at a time, following its links (see trustedPath() and
/// followedPath()); notFolder, when given, names what stands where the path needs a
/// folder ("%1" what stands there, "%2" what it is).
QString walk(const QString& path, const QString& refusal, const QString& notFolder, Trust trust,
             QString& why)
{
    const auto refused = [&refusal](const QString& link, const QString& reason) {
        return refusal.arg(QDir::toNativeSeparators(link), reason);
    };
    const uid_t user = ::geteuid();
    const auto trusted = [user](uid_t owner) { return owner == user || owner == 0; };
    QString done; // the part resolved so far, without links ("" is the root folder)
    // Not cleaned first: "link/.." is where the link leads, then up.
    const QString absolute = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    QStringList rest = absolute.split(u'/', Qt::SkipEmptyParts);
    // The links whose targets are being walked, each with the length of rest after it.
    QList<std::pair<QString, qsizetype>> following;
    int links = 0;
    while (!rest.isEmpty()) {
        while (!following.isEmpty() && rest.size() <= following.last().second)
            following.removeLast();
        const QString part = rest.takeFirst();
        if (part == u".")
            continue;
        if (part == u"..") {
            done.truncate(std::max<qsizetype>(done.lastIndexOf(u'/'), 0));
            continue;
        }
        const QString at = done + u'/' + part;
        const QByteArray native = QFile::encodeName(at);
        struct stat st = {};
        if (::lstat(native.constData(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT && following.isEmpty())
                return rest.isEmpty() ? at : at + u'/' + rest.join(u'/');
            if (error == EACCES && !following.isEmpty()) {
                // The folder reached so far may not be entered: the link is named with all
                // of where it leads.
                const QStringList inTarget = rest.first(rest.size() - following.last().second);
                const QString target = inTarget.isEmpty() ? at : at + u'/' + inTarget.join(u'/');
                why = refused(following.last().first,
                              QStringLiteral("to %1, in %2, a folder you may not enter")
                                  .arg(QDir::toNativeSeparators(target),
                                       QDir::toNativeSeparators(done.isEmpty() ? QStringLiteral("/")
                                                                               : done)));
                return {};
            }
            why =
                error == ENOENT
                    ? refused(following.last().first, QStringLiteral("to %1, which does not exist")
                                                          .arg(QDir::toNativeSeparators(at)))
                    : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(at), systemText(error));
            return {};
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISDIR(st.st_mode) && !rest.isEmpty() && !notFolder.isEmpty()) {
                const QString kind = kindText(st.st_mode);
                // The end of a link's target: the link is what the person put there.
                why = !following.isEmpty() && rest.size() == following.last().second
                          ? refused(following.last().first,
                                    QStringLiteral("to %1, which is %2, not a folder")
                                        .arg(QDir::toNativeSeparators(at), kind))
                          : notFolder.arg(QDir::toNativeSeparators(at), kind);
                return {};
            }
            done = at;
            continue;
        }
        if (trust == Trust::UserOrRoot) {
            const QString folder = done.isEmpty() ? QStringLiteral("/") : done;
            struct stat holder = {};
            if (::stat(QFile::encodeName(folder).constData(), &holder) != 0) {
                why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder),
                                                   systemText(errno));
                return {};
            }
            if (!trusted(st.st_uid)) {
                why = refused(at, QStringLiteral("of another user"));
                return {};
            }
            if (!trusted(holder.st_uid)) {
                why = refused(at, QStringLiteral("in %1, a folder of another user")
                                      .arg(QDir::toNativeSeparators(folder)));
                return {};
            }
            if ((holder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
                why = refused(at, QStringLiteral("in %1, a folder other users may write")
                                      .arg(QDir::toNativeSeparators(folder)));
                return {};
            }
        }
        if (++links > MaxLinks) {
            why = refused(at, QStringLiteral("in a loop of links"));
            return {};
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(at), systemText(errno));
            return {};
        }
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        if (next.startsWith(u'/'))
            done.clear();
        following.append({at, rest.size()});
        rest = next.split(u'/', Qt::SkipEmptyParts) + rest;
    }
    return done.isEmpty() ? QStringLiteral("/") : done;
}

} // namespace

QString trustedPath(const QString& path, const QString& refusal, QString& why)
{
    return walk(path, refusal, {}, Trust::UserOrRoot, why);
}

QString followedPath(const QString& path, const QString& refusal, const QString& notFolder,
                     QString& why)
{
    return walk(path, refusal, notFolder, Trust::Anyone, why);
}

} // namespace Files
