// Following the settings file's symbolic links (a set of settings shared by several
// users lives elsewhere) only where no one else could have laid or changed a link.

#include "shell/core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The user's own or root's: no one else can have made it what it is.
bool ownedByUserOrRoot(const struct stat& st)
{
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

/// The folder of the link at path is the user's or root's and no one else may write it,
/// so no one else can have put the link there or put another in its place (a sticky
/// folder lets others make links of their own in it, so it is not enough).
bool trustedFolderOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && ownedByUserOrRoot(st) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

namespace SettingsStore {

QString fileTarget(QString& why)
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
                             QStringLiteral("Dorvanel"));
    QString at = settings.fileName();
    why.clear();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = QFile::encodeName(at);
        struct stat st = {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        if (!ownedByUserOrRoot(st) || !trustedFolderOf(at)) {
            why = QStringLiteral("%1 is a symbolic link that is not followed: it, or the folder "
                                 "that holds it, belongs to another user or may be written by "
                                 "others.")
                      .arg(QDir::toNativeSeparators(at));
            return {};
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            why = QDir::toNativeSeparators(at) + QStringLiteral(": ") + systemText(errno);
            return {};
        }
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        at = QDir::isAbsolutePath(next) ? next : at.left(at.lastIndexOf(u'/') + 1) + next;
    }
    why = QDir::toNativeSeparators(settings.fileName()) + QStringLiteral(": ") + systemText(ELOOP);
    return {};
}

} // namespace SettingsStore
