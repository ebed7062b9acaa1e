#include "shell/core/SettingsStore.h"
#include "files/FileFaults.h"

#include "files/CheckedFile.h"
#include "files/CopyMode.h"
#include "files/FileIdentity.h"
#include "files/Folder.h"
#include "files/FolderLock.h"
#include "files/LinkTrust.h"
#include "files/MemoryFile.h"
#include "files/PlainFile.h"
#include "files/WritingMark.h"
#include "shell/core/Formats.h"
#include "shell/core/IniText.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Files::systemText;

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

/// The user's settings file and the system-wide one of application Dorvanel, where
/// QSettings keeps them (QSettings::setPath() moves them). Learnt through a format of
/// the program's own whose files no one makes, so that no settings file is opened to
/// learn where it is.
struct SettingsPaths
{
    QString user;
    QString system;
};

bool readNothing(QIODevice&, QSettings::SettingsMap&)
{
    return true;
}

bool writeNothing(QIODevice&, const QSettings::SettingsMap&)
{
    return true;
}

SettingsPaths settingsPaths()
{
    static const QString extension = QStringLiteral("dorvanel-settings-path");
    static const QSettings::Format locator =
        QSettings::registerFormat(extension, readNothing, writeNothing);
    const auto path = [](QSettings::Scope scope) {
        if (locator == QSettings::InvalidFormat)
            return QSettings(QSettings::IniFormat, scope, QStringLiteral("Dorvanel"),
                             QStringLiteral("Dorvanel"))
                .fileName();
        QString name =
            QSettings(locator, scope, QStringLiteral("Dorvanel"), QStringLiteral("Dorvanel"))
                .fileName();
        name.chop(extension.size());
        return name + QStringLiteral("ini");
    };
    return {path(QSettings::UserScope), path(QSettings::SystemScope)};
}

/// The message for a settings file that is no regular file, which file says what it is.
QString notRegularFile(const Files::PlainFile& file)
{
    return LoadResStringEx(1100, {{QStringLiteral("%1"), nativePath(file.path())},
                                  {QStringLiteral("%2"), Files::kindText(file.status().st_mode)}});
}

/// The settings file at path as a settings reader opens it: its links followed.
Files::PlainFile openToRead(const QString& path)
{
    return Files::PlainFile::open(path, O_RDONLY, 0, Files::PlainFile::Links::Followed);
}

/// Who owns a file the user may not read, for messages.
QString ownerText(uid_t owner)
{
    if (owner == ::geteuid())
        return QStringLiteral("your own file, which you may not read");
    const struct passwd* account = ::getpwuid(owner);
    const QString name =
        account ? QString::fromLocal8Bit(account->pw_name) : QString::number(owner);
    return QStringLiteral("a file of user %1 that you may not read").arg(name);
}

/// Why the settings file that file failed to open cannot be read, naming what is in
/// the way: a link that leads nowhere or to no folder, something other than a folder
/// where the settings folder belongs, a file the user may not read. "" when nothing
/// stands there: the settings are then the defaults, and a write makes the file.
QString cannotOpen(const Files::PlainFile& file)
{
    QString why;
    const QString target = Files::followedPath(
        file.path(),
        QStringLiteral("%1 is a symbolic link %2: the settings are neither read nor written "
                       "through it."),
        QStringLiteral("%1 is %2, not a folder: the settings are neither read nor written. "
                       "Remove it, or put a folder in its place."),
        why);
    if (target.isEmpty())
        return why;
    if (file.missing())
        return {};
    struct stat st = {};
    const bool forbidden =
        file.error() == EACCES && ::stat(QFile::encodeName(target).constData(), &st) == 0;
    const QString path = nativePath(file.path());
    if (QFileInfo(file.path()).isSymLink())
        return QStringLiteral("%1 is a symbolic link to %2, %3: the settings are neither read nor "
                              "written through it.")
            .arg(path, nativePath(target),
                 forbidden
                     ? ownerText(st.st_uid)
                     : QStringLiteral("which cannot be read (%1)").arg(systemText(file.error())));
    return forbidden ? QStringLiteral("%1 is %2: the settings are neither read from it nor "
                                      "written to it.")
                           .arg(path, ownerText(st.st_uid))
                     : QStringLiteral("%1 cannot be read (%2): the settings are neither read "
                                      "from it nor written to it.")
                           .arg(path, systemText(file.error()));
}

/// Why the settings file at path is not read, naming it: it is no regular file (its
/// links followed, as a settings reader follows them), and opening a FIFO would hold
/// the program up for good; or it cannot be opened (see cannotOpen()). "" for a
/// regular file that can be read, and when there is none.
QString notReadable(const QString& path)
{
    const Files::PlainFile file = openToRead(path);
    if (file.notPlain())
        return notRegularFile(file);
    return file.isOpen() ? QString() : cannotOpen(file);
}

using IniValues = QMap<QString, QVariant>;

/// Every key QSettings reads from the file at path, that file alone; nothing when it
/// cannot read the file. The path must be new to QSettings, which keeps what it read of
/// a file and takes it in again only when its size or time stamp changed.
std::optional<IniValues> iniValues(const QString& path)
{
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError)
        return std::nullopt;
    IniValues out;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        out.insert(key, settings.value(key));
    return out;
}

/// What QSettings reads from text (see Files::MemoryFile); nothing when it cannot be
/// read.
std::optional<IniValues> iniValuesOfText(QByteArrayView text)
{
    const Files::MemoryFile file(text);
    if (!file.isOpen())
        return std::nullopt;
    return iniValues(file.path());
}

/// The message for a settings link that is not followed ("%1" the link, "%2" why).
QString linkRefusal()
{
    return QStringLiteral("%1 is a symbolic link %2: the settings are not written through it.");
}

QString linkRefused(const QString& link, const QString& why)
{
    return linkRefusal().arg(nativePath(link), why);
}

/// Where the settings file at path leads under the link-trust rule (see
/// Files::trustedPath()).
QString trustedPath(const QString& path, QString& why)
{
    return Files::trustedPath(path, linkRefusal(), why);
}

/// The settings file holds the shop's data (and may hold the database password): no
/// one but its owner and group may read it. A new file is made for its user alone
/// before the store first writes it, in folders of the user's alone; every rewrite
/// keeps the rights the file has. A link that may not be followed is left alone here:
/// a write says why.
void keepPrivate(const QString& fileName)
{
    Files::makePrivateFolders(QFileInfo(fileName).absolutePath());
    QString why;
    const QString target = trustedPath(fileName, why);
    if (target.isEmpty())
        return;
    const Files::PlainFile file = Files::PlainFile::open(target);
    if (file.isOpen()) {
        if ((file.status().st_mode & 07) != 0)
            Files::takeMode(target, file.status().st_mode & 0770, why);
        return;
    }
    if (file.missing())
        Files::PlainFile::open(target, O_WRONLY | O_CREAT | O_EXCL, 0600);
}

/// A settings file as the store last read it: its values, and what tells it from a
/// later version; nothing until it was read as a regular file.
struct ReadSettings
{
    std::optional<Files::FileIdentity> identity;
    IniValues values;
};

/// The file at path is not the version read.
bool changedSince(const QString& path, const ReadSettings& read)
{
    return Files::identityOf(path) != read.identity;
}

// The settings files as the store read them, for the life of the application, read
// again once changed. Without an application object each call reads its own.
struct SharedFiles
{
    std::optional<ReadSettings> user;
    std::optional<ReadSettings> system;
};

SharedFiles& sharedFiles()
{
    static SharedFiles shared;
    return shared;
}

/// Reads the settings file at path through the checked open, its links followed as a
/// settings reader follows them, and takes its values from the bytes read: the file is
/// never opened again by its name. A file that is still the version held in last keeps
/// last's values; one that is no regular file keeps last as it is (nothing when there
/// was none), a missing or unreadable one reads as no values.
std::optional<ReadSettings> readSettings(const QString& path,
                                         const std::optional<ReadSettings>& last)
{
    const Files::PlainFile file =
        Files::PlainFile::open(path, O_RDONLY, 0, Files::PlainFile::Links::Followed);
    if (file.notPlain())
        return last;
    QByteArray text;
    if (!file.isOpen() || !file.readAll(text))
        return ReadSettings{};
    if (last && last->identity && *last->identity == file.identity())
        return last;
    return ReadSettings{file.identity(), iniValuesOfText(text).value_or(IniValues())};
}

/// The user's settings file, read before the system-wide one, as QSettings reads the
/// files of an application; a file that is no regular file is never handed to QSettings.
class Store
{
public:
    Store()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (app) {
            static const SettingsPaths paths = settingsPaths();
            m_paths = paths;
        } else {
            m_paths = settingsPaths();
        }
        m_files = app ? &sharedFiles() : &m_own;
        if (!m_files->user)
            keepPrivate(m_paths.user);
        // A file changed since it was read (by the look of its name: the read itself
        // goes through the checked open) is read again.
        if (!m_files->user || changedSince(m_paths.user, *m_files->user))
            m_files->user = readSettings(m_paths.user, m_files->user);
        if (!m_files->system || changedSince(m_paths.system, *m_files->system))
            m_files->system = readSettings(m_paths.system, m_files->system);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const SettingsPaths& paths() const { return m_paths; }
    const QString& fileName() const { return m_paths.user; }

    QVariant value(const QString& key) const
    {
        for (const std::optional<ReadSettings>& file : {m_files->user, m_files->system}) {
            if (file) {
                const auto it = file->values.constFind(key);
                if (it != file->values.cend())
                    return *it;
            }
        }
        return {};
    }

    /// Takes in what others wrote to the files, each while it is a regular file.
    void sync() const
    {
        m_files->user = readSettings(m_paths.user, m_files->user);
        m_files->system = readSettings(m_paths.system, m_files->system);
    }

private:
    SettingsPaths m_paths;
    SharedFiles m_own;
    SharedFiles* m_files = nullptr;
};

// The store reads through QSettings but never lets it write: its writer can replace
// the file with an empty one after a failed write (a full disk) and still report
// success. Values written wait here, read before the file's, until the program's own
// checked writer has put them in the file.
struct PendingValue
{
    QString section;
    QString key;
    QString value;
};

QMap<QString, PendingValue>& pendingValues()
{
    static QMap<QString, PendingValue> values;
    return values;
}

QString& lastWriteError()
{
    static QString error;
    return error;
}

/// The file's text with the pending values put in (see IniText::withValue), a byte-order mark
/// a text editor put there kept in front.
QByteArray withPendingValues(const QByteArray& file)
{
    const QByteArray bom = file.startsWith("\xEF\xBB\xBF") ? file.first(3) : QByteArray();
    QByteArray text = file.sliced(bom.size());
    for (const PendingValue& p : std::as_const(pendingValues()))
        text = IniText::withValue(std::move(text), p.section, p.key, p.value);
    return bom + text;
}

/// What QSettings reads from the temporary file of file (not committed yet), by a name
/// that leads to it in the folder the write holds. Nothing, with error set, when it
/// cannot be read.
std::optional<IniValues> iniValuesOf(const Files::CheckedFile& file, QString& error)
{
    const QString path = file.pathThroughFolder(error);
    if (path.isEmpty())
        return std::nullopt;
    std::optional<IniValues> values = iniValues(path);
    if (!values)
        error = systemText(EACCES);
    return values;
}

/// What QSettings reads from text, put for it in a temporary file beside name in
/// folder; nothing, with error set, when that cannot be written or read.
std::optional<IniValues> iniValuesOf(const Files::Folder& folder, const QString& name,
                                     QByteArrayView text, QString& error)
{
    if (text.isEmpty())
        return IniValues();
    Files::CheckedFile copy(folder, name, 0600);
    if (!copy.write(text)) {
        error = copy.error();
        return std::nullopt;
    }
    return iniValuesOf(copy, error);
}

/// The first key that after reads otherwise than before with the pending values in;
/// "" when there is none.
QString firstChange(const IniValues& before, const IniValues& after)
{
    IniValues expected = before;
    for (auto it = pendingValues().cbegin(); it != pendingValues().cend(); ++it)
        expected.insert(it.key(), it->value);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto got = after.constFind(it.key());
        if (got == after.cend() || *got != *it)
            return it.key();
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!expected.contains(it.key()))
            return it.key();
    }
    return {};
}

/// The settings file as the store last wrote it, as QSettings read it back. QSettings
/// takes in a changed file only when its size or time stamp changed, which a value of
/// the same length written within one tick of the clock does not do: while the file is
/// still the one written, reads come from here.
struct WrittenFile
{
    std::optional<Files::FileIdentity> identity;
    IniValues values;
};

WrittenFile& writtenFile()
{
    static WrittenFile file;
    return file;
}

/// The value of key in the file the store wrote, while that file stands unchanged.
std::optional<QVariant> writtenValue(const QString& fileName, const QString& key)
{
    WrittenFile& written = writtenFile();
    if (!written.identity)
        return std::nullopt;
    if (Files::identityOf(fileName) != written.identity) {
        written = {};
        return std::nullopt;
    }
    const auto it = written.values.constFind(key);
    if (it == written.values.cend())
        return std::nullopt;
    return *it;
}

/// How long a write waits for another instance's: that one rewrites a small file and
/// is done in a moment; a value not written stays pending for the next sync.
constexpr int LockWaitMilliseconds = 2000;

/// The settings file as a write read it: its text, its owner, group and mode, and what
/// tells it from a file saved in its place since (nothing when there was no file).
struct ReadFile
{
    QByteArray text;
    std::optional<Files::FileIdentity> identity;
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0;
};

/// Reads the file name in folder, never through a link and never waiting on anything
/// that is no regular file (a FIFO). False with error set when it cannot; a missing file
/// reads as no file.
bool readSettingsFile(const Files::Folder& folder, const QString& name, ReadFile& out,
                      QString& error)
{
    out = {};
    const QString path = folder.filePath(name);
    const Files::PlainFile file = Files::PlainFile::openAt(folder, name);
    if (!file.isOpen()) {
        if (file.missing())
            return true;
        error = file.error() == ELOOP ? linkRefused(path, QStringLiteral("put there meanwhile"))
                : file.notPlain()     ? notRegularFile(file)
                                      : file.message();
        return false;
    }
    if (!file.readAll(out.text)) {
        error = QStringLiteral("%1: %2").arg(nativePath(path), systemText(errno));
        return false;
    }
    const struct stat& st = file.status();
    out.identity = file.identity();
    out.owner = st.st_uid;
    out.group = st.st_gid;
    out.mode = st.st_mode;
    return true;
}

/// A test's stand-in for another program at a moment of a write.
struct Hook
{
    SettingsStore::Faults::Moment moment = SettingsStore::Faults::Moment::BeforeLook;
    std::function<void()> run;
};

Hook& hook()
{
    static Hook h;
    return h;
}

void runAt(SettingsStore::Faults::Moment moment)
{
    if (hook().run && hook().moment == moment)
        hook().run();
}

/// How many times a write reads the file again when another program saved it meanwhile;
/// past that, the values wait for the next write.
constexpr int SavedMeanwhileTries = 8;

/// Puts the pending values into the settings file with the program's checked writer;
/// they stay pending when it fails. The new text replaces the file only when QSettings
/// reads it back as the old one with the pending values in, and only when the file is
/// still the one read: saved meanwhile by another program, it is read again and the
/// values put into the new text. A file that stands keeps its owner, its group and
/// their permission bits (others lose theirs: the database password may be in it); a
/// new one is its user's alone. A link is followed only where it can be trusted (see
/// trustedPath()); the folder it leads to is then opened once, and every step after
/// (the lock, the read, the temporary file, the swap, the clean-up, the sync to disk)
/// is done in that folder through its descriptor: a folder on the way exchanged for a
/// link afterwards changes nothing.
bool writePendingValues(const QString& fileName, bool showWait)
{
    using SettingsStore::Faults::Moment;
    if (pendingValues().isEmpty())
        return true;
    QString& error = lastWriteError();
    const QString settingsFolder = QFileInfo(fileName).absolutePath();
    if (const int folderError = Files::makePrivateFolders(settingsFolder)) {
        error = QStringLiteral("%1: %2").arg(nativePath(settingsFolder), systemText(folderError));
        return false;
    }
    const QString target = trustedPath(fileName, error);
    if (target.isEmpty())
        return false;
    runAt(Moment::Checked);
    const QFileInfo info(target);
    const QString name = info.fileName();
    const QByteArray native = QFile::encodeName(name);
    const Files::Folder folder =
        Files::Folder::openWithoutLinks(info.absolutePath(), linkRefusal(), error);
    if (!folder.isOpen())
        return false;
    runAt(Moment::FolderOpened);
    const Files::FolderLock lock(folder);
    int lockError = lock.tryTake();
    if (lockError == EWOULDBLOCK) {
        std::optional<WaitPointer> pointer;
        if (showWait)
            pointer.emplace();
        lockError = lock.waitFor(LockWaitMilliseconds);
    }
    if (lockError != 0) {
        error = lockError == EWOULDBLOCK ? QStringLiteral("The settings file is being written by "
                                                          "another instance of the program.")
                                         : systemText(lockError);
        return false;
    }
    runAt(Moment::Locked);
    for (int tries = 1;; ++tries) {
        ReadFile current;
        if (!readSettingsFile(folder, name, current, error))
            return false;
        runAt(Moment::Read);
        const std::optional<IniValues> before = iniValuesOf(folder, name, current.text, error);
        if (!before)
            return false;

        Files::CheckedFile file(folder, name,
                                current.identity ? unsigned(current.mode & 0770) : 0600u);
        if (current.identity && file.error().isEmpty() &&
            !file.setOwner(current.owner, current.group)) {
            error = QStringLiteral("%1 is left as it is: a new file cannot be given its owner "
                                   "and group (%2).")
                        .arg(nativePath(target), systemText(errno));
            return false;
        }
        if (!file.write(withPendingValues(current.text))) {
            error = file.error();
            return false;
        }
        const std::optional<IniValues> after = iniValuesOf(file, error);
        if (!after)
            return false;
        if (const QString changed = firstChange(*before, *after); !changed.isEmpty()) {
            error = QStringLiteral("%1 is left as it is: written anew, it would read %2 otherwise.")
                        .arg(nativePath(target), changed);
            return false;
        }
        runAt(Moment::Written);
        const std::optional<Files::FileIdentity> written = file.identity();
        // Only the file that was read is replaced: another program's save made since (or
        // its deletion) is read again (see Files::CheckedFile::commitOver()).
        const Files::CheckedFile::Outcome outcome = file.commitOver(current.identity, error);
        if (outcome == Files::CheckedFile::Outcome::Done) {
            const std::optional<Files::FileIdentity> now = Files::identityAt(folder.fd(), native);
            const bool ours = now && written && now->sameFile(*written);
            writtenFile() = ours ? WrittenFile{now, *after} : WrittenFile{};
            break;
        }
        if (outcome == Files::CheckedFile::Outcome::KeptAside) {
            error = LoadResStringEx(
                1101, {{QStringLiteral("%1"), nativePath(target)},
                       {QStringLiteral("%2"), error},
                       {QStringLiteral("%3"), nativePath(folder.filePath(file.keptAside()))}});
            return false;
        }
        if (outcome != Files::CheckedFile::Outcome::SavedMeanwhile &&
            outcome != Files::CheckedFile::Outcome::DeletedMeanwhile)
            return false;
        if (tries == SavedMeanwhileTries) {
            error = QStringLiteral("%1 was saved or deleted by another program again and again "
                                   "while the settings were written: they wait for the next "
                                   "write.")
                        .arg(nativePath(target));
            return false;
        }
    }
    pendingValues().clear();
    error.clear();
    return true;
}

bool syncStore(bool showWait)
{
    const Store s;
    // Settings that cannot be read are not written either, and the write says why as
    // the start does. A user's file that is no regular file is the write's own to name
    // (at the file a link leads to); a system-wide one fails a write as the user's own
    // does: the settings as a whole cannot be read.
    QString unreadable;
    if (!pendingValues().isEmpty()) {
        const Files::PlainFile user = openToRead(s.fileName());
        if (!user.isOpen() && !user.notPlain())
            unreadable = cannotOpen(user);
        if (unreadable.isEmpty())
            unreadable = notReadable(s.paths().system);
    }
    if (!unreadable.isEmpty())
        lastWriteError() = unreadable;
    const bool written = unreadable.isEmpty() && writePendingValues(s.fileName(), showWait);
    // Takes in what others wrote (QSettings, with nothing of its own to write, reads
    // the file again).
    s.sync();
    return written;
}

void scheduleWrite()
{
    static bool scheduled = false;
    static bool atExit = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        SettingsStore::sync();
        return;
    }
    if (!atExit) {
        atExit = true;
        // The windows and the prompter are gone by then: no wait pointer.
        qAddPostRoutine([] { syncStore(false); });
    }
    if (scheduled)
        return;
    scheduled = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            scheduled = false;
            SettingsStore::sync();
        },
        Qt::QueuedConnection);
}

QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

// The built-in password, used only while no settings file names the shop's own.
QString builtInDatabasePassword()
{
    return QStringLiteral("Dorvanel-5c1f-default");
}

} // namespace

namespace SettingsStore {

QString read(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString path = keyPath(section, key);
    const auto pending = pendingValues().constFind(path);
    if (pending != pendingValues().constEnd())
        return pending->value;
    const Store s;
    const std::optional<QVariant> written = writtenValue(s.fileName(), path);
    const QVariant v = written ? *written : s.value(path);
    if (!v.isValid())
        return defaultValue;
    // A value typed by hand without quotes, such as 81,5 or 1,2,3, comes back from the
    // INI reader as a list: it is still one text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void write(const QString& section, const QString& key, const QString& value)
{
    pendingValues().insert(keyPath(section, key), {section, key, value});
    scheduleWrite();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<bool> boolFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    double n = QLocale::c().toDouble(t, &ok);
    if (!ok)
        n = QLocale().toDouble(t, &ok);
    if (!ok || std::isnan(n))
        return std::nullopt;
    return n != 0.0;
}

bool textToBool(const QString& text, bool defaultValue)
{
    return boolFromText(text).value_or(defaultValue);
}

bool readBool(const QString& section, const QString& key, bool defaultValue)
{
    return textToBool(read(section, key, boolText(defaultValue)), defaultValue);
}

void writeBool(const QString& section, const QString& key, bool value)
{
    write(section, key, boolText(value));
}

int readInt(const QString& section, const QString& key, int defaultValue)
{
    const QString t = read(section, key, QString::number(defaultValue)).trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        return n;
    // A whole-number key holding a decimal text: round it like an integer conversion.
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return defaultValue;
    return int(std::nearbyint(d));
}

void writeInt(const QString& section, const QString& key, int value)
{
    write(section, key, QString::number(value));
}

QString singleText(float value)
{
    return Formats::single(value);
}

QString databasePassword()
{
    const QString p = read(QStringLiteral("Settings"), QStringLiteral("DatabasePassword"));
    // An empty setting would leave the file unencrypted: treat it as absent.
    return p.isEmpty() ? builtInDatabasePassword() : p;
}

bool usesBuiltInDatabasePassword()
{
    return read(QStringLiteral("Settings"), QStringLiteral("DatabasePassword")).isEmpty();
}

namespace Faults {
void runAt(Moment moment, std::function<void()> run)
{
    hook() = {moment, std::move(run)};
    // The last moments are the checked writer's own.
    Files::Faults::atReplaceStep([](Files::CheckedFile::Step step) {
        ::runAt(step == Files::CheckedFile::Step::BeforeLook  ? Moment::BeforeLook
                : step == Files::CheckedFile::Step::AfterLook ? Moment::AfterLook
                                                              : Moment::Swapped);
    });
}
} // namespace Faults

QString fileTarget(QString& why)
{
    const Store s;
    return trustedPath(s.fileName(), why);
}

bool readable(QString& why)
{
    const Store s;
    why = notReadable(s.paths().user);
    if (why.isEmpty())
        why = notReadable(s.paths().system);
    return why.isEmpty();
}

void removeAbandonedCopies()
{
    const Store s;
    const QString file = s.fileName();
    QString notFollowed;
    const QString target = trustedPath(file, notFollowed);
    // The settings folder as its path leads; the folder a link leads to only when no one
    // else can have laid a link on the way (a link not followed is the write's to
    // report, not the start's), and without meeting one now.
    std::vector<std::pair<Files::Folder, QString>> folders;
    folders.emplace_back(Files::Folder::open(QFileInfo(file).absolutePath()),
                         QFileInfo(file).fileName());
    if (!target.isEmpty() && target != file) {
        const QFileInfo info(target);
        folders.emplace_back(
            Files::Folder::openWithoutLinks(info.absolutePath(), linkRefusal(), notFollowed),
            info.fileName());
    }
    for (const auto& [folder, name] : folders) {
        // Never while an instance writes there: what it has under a temporary name is
        // its own until it is done. Its leftovers go at a later start.
        const Files::FolderLock lock(folder);
        if (lock.tryTake() != 0)
            continue;
        Files::removeAbandoned(folder, Files::temporaryNames(QRegularExpression::escape(name)));
    }
}

bool sync()
{
    return syncStore(QCoreApplication::instance() != nullptr);
}

QString lastError()
{
    return lastWriteError();
}

} // namespace SettingsStore
