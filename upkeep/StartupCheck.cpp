// The start-up's check of the database: its leftovers swept, the file located and
// test-opened, a damaged one repaired or replaced by the backup.

#include "data/CipherFormat.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "upkeep/BackupOffer.h"
#include "upkeep/EngineHold.h"
#include "upkeep/Leftovers.h"
#include "upkeep/UpkeepFiles.h"
#include "upkeep/UpkeepLock.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace Upkeep {

namespace {

bool g_databaseOpened = false;

/// Test-opens the database the way every window opens it, with the engine's quick
/// check, so a file damaged further in is found here and not at the first screen
/// that reads there; true when it opened and passed and holds the program's tables.
/// False with the engine's failure, or with the tables it lacks in missing.
bool testOpen(const QString& path, std::optional<DbException>& failure, QStringList& missing)
{
    missing.clear();
    try {
        PasswordCopy password;
        Database db = Database::open(path, password.text(), OpenMode::Shared);
        // The check reads each page once: a cache as big as the file would only stay
        // with the process as memory nothing uses.
        const QVariant cache = db.scalar(QStringLiteral("PRAGMA cache_size"));
        db.scalar(QStringLiteral("PRAGMA cache_size=-2048"));
        const QString findings = db.scalar(QStringLiteral("PRAGMA quick_check")).toString();
        db.scalar(QStringLiteral("PRAGMA cache_size=") + QString::number(cache.toLongLong()));
        requireSound(findings);
        // A sound file without the program's tables would fail at its first screen.
        const QStringList present = db.tableNames();
        db.close();
        for (const QString& table : Schema::requiredTables())
            if (!present.contains(table, Qt::CaseInsensitive))
                missing << table;
        if (!missing.isEmpty())
            return false;
        NoteDatabaseOpened();
        return true;
    } catch (const DbException& e) {
        failure = e;
        return false;
    }
}

bool checkDatabase(QString& ErrText)
{
    if (!SettingsStore::readable(ErrText))
        return false;
    {
        // What an ended repair, backup or restore left behind; never while another
        // instance may be working on the files.
        UpkeepLock upkeep;
        if (upkeep.take()) {
            if (!Database::othersConnectedTo(databasePath()))
                removeDebris();
            removeStaleLocks();
        } else if (!upkeep.refused().isEmpty()) {
            ErrText = upkeep.refused();
            return false;
        }
    }
    removeAbandonedFiles();
    QString path = databasePath();
    bool writeSetting = true;

    // Locate the file, asking the person until a "Vamoris.mdb" is picked or they give up.
    for (;;) {
        if (fileExists(path)) {
            if (hasDatabaseName(path))
                break;
            msgBox(LoadResStringEx(112), MsgIcon::Exclamation);
        }
        const QList<FileFilter> filters{
            {QStringLiteral("Microsoft Access Baze Podataka (*.mdb)"), QStringLiteral("*.mdb")},
            {QStringLiteral("Svi Fajlovi (*.*)"), QStringLiteral("*.*")}};
        const std::optional<QString> chosen =
            Prompter::instance().openFile(LoadResStringEx(110), filters, programFolder(), true);
        if (chosen) {
            path = chosen->trimmed();
            continue;
        }
        // With no backup there is nothing to offer: said as the restore would say it.
        if (!fileExists(backupPath())) {
            ErrText = LoadResStringEx(1014) + kCrLf + kCrLf + noBackupText();
            return false;
        }
        if (msgBox(backupText(1096), MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes) !=
            MsgResult::Yes) {
            ErrText = LoadResStringEx(1013);
            return false;
        }
        QString restoreText;
        if (!restoreSaying(restoreText)) {
            ErrText = LoadResStringEx(1014) + kCrLf + kCrLf + restoreText;
            return false;
        }
        path = databasePath();
        writeSetting = false;
        break;
    }

    if (writeSetting)
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);

    bool repairTried = false;
    for (;;) {
        std::optional<DbException> failure;
        QStringList missing;
        if (testOpen(path, failure, missing))
            return true;
        // Tables a repair cannot make up: said as it is, and the file stays untouched.
        if (!missing.isEmpty()) {
            ErrText =
                LoadResStringEx(1093, {{QStringLiteral("%2"), missing.join(QStringLiteral(", "))},
                                       {QStringLiteral("%1"), QDir::toNativeSeparators(path)}});
            return false;
        }
        // A repair cannot find the password: the file stays untouched.
        if (DatabasePasswordRefused(*failure, path)) {
            ErrText = DatabasePasswordText(path);
            return false;
        }
        // Only a damaged file goes to repair and restore; a busy, locked or unreadable
        // one is reported as it is.
        if (repairTried || failure->kind() != DbErrorKind::Damaged) {
            ErrText = LoadResStringEx(1017) + kCrLf + GetDAOErrors(*failure);
            return false;
        }
        repairTried = true;
        switch (RepairThenRestore(LoadResStringEx(1016), kCrLf + kCrLf, ErrText)) {
        case DamageRemedy::Repaired:
            return true;
        case DamageRemedy::Failed:
            return false;
        case DamageRemedy::Restored:
            break;
        }
    }
}

} // namespace

} // namespace Upkeep

using namespace Upkeep;

bool CheckDatabase(QString& ErrText)
{
    return guarded(ErrText, checkDatabase);
}

void NoteDatabaseOpened()
{
    Upkeep::g_databaseOpened = true;
}

bool DatabaseOpenedThisSession()
{
    return Upkeep::g_databaseOpened;
}

bool DatabasePasswordRefused(const DbException& e, const QString& path)
{
    // The key is proven by the first read: a file of some size that fails it is
    // ciphered with another password, or is damaged from its first page on. The two
    // look alike; a backup that opens with the same password proves it right.
    // A file of the newer format keyed with this password opens nowhere here either.
    if (e.kind() != DbErrorKind::Damaged || e.number() != DbErrorNumber::NotADatabase ||
        QFileInfo(path).size() <= 0)
        return false;
    return CipherFormat::isNewerFormatFile(path, PasswordCopy().text()) ||
           !opensWithPassword(backupPath());
}

QString DatabasePasswordText(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (CipherFormat::isNewerFormatFile(path, PasswordCopy().text()))
        return LoadResStringEx(1092, {{QStringLiteral("%1"), shown}});
    return LoadResStringEx(1018, {{QStringLiteral("%1"), shown}});
}
