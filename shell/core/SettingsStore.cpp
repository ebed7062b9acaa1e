#include "shell/core/SettingsStore.h"

#include "shell/core/Formats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <cmath>
#include <optional>

#include <fcntl.h>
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
/// writes it, and the store's atomic rewrites keep the rights of the file they replace.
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

// The keys written since sync() last saw the file written: the values that must not be
// lost when the store object is replaced after a failed write.
QSet<QString>& unconfirmedKeys()
{
    static QSet<QString> keys;
    return keys;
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
    // Always a QString, so that commas are quoted and never turn into a list.
    const QString path = keyPath(section, key);
    store()->setValue(path, QVariant::fromValue(value));
    unconfirmedKeys().insert(path);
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
    QSettings* shared = sharedSettings().data();
    QCoreApplication* app = QCoreApplication::instance();
    bool written = false;
    if (!shared || !app) {
        Store s;
        s->sync();
        written = s->status() == QSettings::NoError;
    } else {
        shared->sync();
        written = shared->status() == QSettings::NoError;
        if (!written) {
            // A settings object keeps its first failure for good, also after later
            // writes succeed: a fresh object takes over this program's own unwritten
            // values (never other keys, which another instance may have changed since,
            // nor the system-wide defaults) and its status tells this attempt.
            QSettings* fresh = newSharedSettings(app);
            shared->setFallbacksEnabled(false);
            for (const QString& key : std::as_const(unconfirmedKeys())) {
                if (shared->contains(key))
                    fresh->setValue(key, shared->value(key));
            }
            sharedSettings() = fresh;
            // Going, the old object writes the same values once more.
            delete shared;
            fresh->sync();
            written = fresh->status() == QSettings::NoError;
        }
    }
    if (written)
        unconfirmedKeys().clear();
    return written;
}

} // namespace SettingsStore
