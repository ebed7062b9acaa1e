#include "shell/core/SettingsStore.h"

#include "shell/core/Formats.h"
#include "shell/core/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One store object for the life of the application: writing the file costs a flush to
// disk, so changes are gathered and written by the event loop, at sync() and when the
// application object goes away. Without an application object each call gets its own.
QPointer<QSettings>& sharedSettings()
{
    static QPointer<QSettings> shared;
    return shared;
}

/// The settings file holds the shop's data (and may hold the database password): only
/// its user may read it. The file is made with those rights before the store first
/// writes it, and every rewrite gives the new file the same.
void keepPrivate(const QSettings& settings)
{
    const QByteArray name = QFile::encodeName(settings.fileName());
    struct stat st = {};
    if (::stat(name.constData(), &st) == 0) {
        if ((st.st_mode & 077) != 0)
            ::chmod(name.constData(), st.st_mode & 0700);
        return;
    }
    QDir().mkpath(QFileInfo(settings.fileName()).absolutePath());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

QSettings* newSharedSettings(QCoreApplication* app)
{
    auto* settings = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                   QStringLiteral("Dorvanel"), QStringLiteral("Dorvanel"), app);
    keepPrivate(*settings);
    return settings;
}

class Store
{
public:
    Store()
    {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QPointer<QSettings>& shared = sharedSettings();
            if (!shared)
                shared = newSharedSettings(app);
            m_settings = shared.data();
        } else {
            m_own.emplace(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
                          QStringLiteral("Dorvanel"));
            keepPrivate(*m_own);
            m_settings = &*m_own;
        }
    }
    QSettings* operator->() const { return m_settings; }

private:
    std::optional<QSettings> m_own;
    QSettings* m_settings = nullptr;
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

/// A name as the INI format writes keys and sections: letters, digits, "_", "-" and
/// "." as they are, any other character as %XX or %UXXXX.
QByteArray iniKey(const QString& name)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c / 16];
            out += hex[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
    return out;
}

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

/// A text as the INI format writes a value, so that the reader gives it back as the
/// same one text: "@" doubled at the start, escapes for control characters, quotes
/// and backslashes, UTF-8 for the rest, and quotes around a text holding ";", "," or
/// "=" or starting or ending with a blank.
QByteArray iniValue(const QString& text)
{
    const QString s = text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    QByteArray out;
    bool quote = false;
    bool escapeHexDigit = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c == u';' || c == u',' || c == u'=')
            quote = true;
        if (escapeHexDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(int(c), 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F) {
                out += "\\x" + QByteArray::number(int(c), 16);
                escapeHexDigit = true;
            } else if (c < 0x80) {
                out += char(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
                       s.at(i + 1).isLowSurrogate()) {
                out += s.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(c)).toUtf8();
            }
        }
    }
    if (quote || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

/// The file's text with the pending values put in: a key's line is rewritten in place,
/// a new key goes at the end of its section, a new section at the end of the file.
/// Every other line (other keys, comments, another instance's values) stays as it is.
QByteArray withPendingValues(const QByteArray& file)
{
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const PendingValue& p : std::as_const(pendingValues())) {
        QByteArray section = iniKey(p.section);
        if (section.compare("general", Qt::CaseInsensitive) == 0)
            section.prepend('%');
        const QByteArray header = '[' + section + ']';
        const QByteArray key = iniKey(p.key);
        const QByteArray line = key + '=' + iniValue(p.value);
        bool inSection = false;
        bool found = false;
        qsizetype sectionEnd = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray t = lines.at(i).trimmed();
            if (i == 0 && t.startsWith("\xEF\xBB\xBF"))
                t = t.mid(3).trimmed(); // a byte-order mark a text editor put there
            if (t.startsWith('[')) {
                inSection = t == header;
                if (inSection)
                    sectionEnd = i + 1;
                continue;
            }
            if (!inSection)
                continue;
            if (!t.isEmpty())
                sectionEnd = i + 1;
            const qsizetype eq = t.indexOf('=');
            if (t.startsWith(';') || t.startsWith('#') || eq < 0 || t.left(eq).trimmed() != key)
                continue;
            // A value continued on the next lines (a backslash at the end) goes with it.
            while (i + 1 < lines.size() && lines.at(i).trimmed().endsWith('\\'))
                lines.removeAt(i + 1);
            lines[i] = lines.at(i).endsWith('\r') ? line + '\r' : line;
            found = true;
        }
        if (found)
            continue;
        if (sectionEnd >= 0) {
            lines.insert(sectionEnd, line);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QByteArray());
            lines.append(header);
            lines.append(line);
        }
    }
    QByteArray out = lines.join('\n');
    if (!out.isEmpty())
        out += '\n';
    return out;
}

/// Held while the settings file is rewritten: one instance of the program at a time.
/// A lock on the folder needs no file of its own, so it is had on a full disk too.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {}
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // also ends the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Waits up to 10 s for another instance's write; false with errno set otherwise.
    bool take()
    {
        if (m_fd < 0)
            return false;
        for (int tries = 0; tries < 200; ++tries) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            QThread::msleep(50);
        }
        errno = EWOULDBLOCK;
        return false;
    }

private:
    int m_fd = -1;
};

/// Puts the pending values into the settings file with the program's checked writer;
/// they stay pending when it fails.
bool writePendingValues(const QString& fileName)
{
    if (pendingValues().isEmpty())
        return true;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    FolderLock lock(QFileInfo(fileName).absolutePath());
    if (!lock.take()) {
        lastWriteError() = errno == EWOULDBLOCK
                               ? QStringLiteral("The settings file is being written by another "
                                                "instance of the program.")
                               : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QByteArray text;
    QFile current(fileName);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) {
            lastWriteError() = current.errorString();
            return false;
        }
        text = current.readAll();
        if (current.error() != QFileDevice::NoError) {
            lastWriteError() = current.errorString();
            return false;
        }
        current.close();
    }
    // A link in the file's place (a shared set of settings) is written at its target.
    const QFileInfo info(fileName);
    const QString target = info.isSymLink() ? info.symLinkTarget() : fileName;
    QString error;
    if (!TextFile::writeChecked(target, withPendingValues(text), 0600, error)) {
        lastWriteError() = error;
        return false;
    }
    pendingValues().clear();
    lastWriteError().clear();
    return true;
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
        qAddPostRoutine([] { SettingsStore::sync(); });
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

Store store()
{
    return Store();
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
    const auto pending = pendingValues().constFind(keyPath(section, key));
    if (pending != pendingValues().constEnd())
        return pending->value;
    const QVariant v = store()->value(keyPath(section, key));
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

bool sync()
{
    Store s;
    const bool written = writePendingValues(s->fileName());
    // Takes in what others wrote (QSettings, with nothing of its own to write, reads
    // the file again).
    s->sync();
    return written;
}

QString lastError()
{
    return lastWriteError();
}

} // namespace SettingsStore
