// The start-up's check of the database: its leftovers swept, the file located and
// test-opened, a damaged one repaired or replaced by the backup.

#include "data/CipherFormat.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "upkeep/BackupOffer.h"
#include "upkeep/EngineHold.h"
#include "upkeep/KeptCopies.h"
#include "upkeep/Leftovers.h"
#include "upkeep/UpkeepFiles.h"
#include "upkeep/UpkeepLock.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace Upkeep {

namespace {

bool g_databaseOpened = false;

/// Opens the database at path the way every window opens it and runs the engine's
/// quick check on it. Throws DbException.
Database openChecked(const Context& context, const QString& path)
{
    PasswordCopy password(context);
    Database db = Database::open(path, password.text(), OpenMode::Shared);
    // The check reads each page once: a cache as big as the file would only stay with
    // the process as memory nothing uses.
    const QVariant cache = db.scalar(QStringLiteral("PRAGMA cache_size"));
    db.scalar(QStringLiteral("PRAGMA cache_size=-2048"));
    const QString findings = db.scalar(QStringLiteral("PRAGMA quick_check")).toString();
    db.scalar(QStringLiteral("PRAGMA cache_size=") + QString::number(cache.toLongLong()));
    requireSound(findings);
    return db;
}

/// Test-opens the database the way every window opens it, with the engine's quick
/// check, so a file damaged further in is found here and not at the first screen
/// that reads there; true when it opened and passed and holds the program's tables.
/// False with the engine's failure, or with the tables it lacks in missing.
bool testOpen(const Context& context, const QString& path, std::optional<DbException>& failure,
              QStringList& missing)
{
    missing.clear();
    try {
        Database db = openChecked(context, path);
        // A sound file without the program's tables would fail at its first screen.
        const QStringList present = db.tableNames();
        db.close();
        for (const QString& table : Schema::requiredTables())
            if (!present.contains(table, Qt::CaseInsensitive))
                missing << table;
        if (!missing.isEmpty())
            return false;
        noteDatabaseOpened();
        return true;
    } catch (const DbException& e) {
        failure = e;
        return false;
    }
}

bool check(const Context& context, Exchanges& exchanges, QString& ErrText)
{
    {
        // What an ended repair, backup or restore left behind; never while another
        // instance may be working on the files.
        UpkeepLock upkeep(context);
        if (upkeep.take()) {
            if (!Database::othersConnectedTo(context.databasePath))
                removeDebris(context);
            removeStaleLocks(context);
        } else if (!upkeep.refused().isEmpty()) {
            ErrText = upkeep.refused();
            return false;
        }
    }
    removeAbandonedCopies(context);
    // A backup kept before a repair that does not open (cut short, damaged) would fail
    // the person who copies it back: said, and left as it is.
    for (const QString& kept : keptBackups(context)) {
        try {
            useAside(context, kept, [](Database& db) {
                requireSound(db.scalar(QStringLiteral("PRAGMA quick_check")).toString());
            });
        } catch (const DbException& e) {
            exchanges.tell(text(1036, {{QStringLiteral("%1"), QDir::toNativeSeparators(kept)}}) +
                           kCrLf + engineLines(e));
        }
    }
    QString path = context.databasePath;
    bool writeSetting = true;

    // Locate the file, asking the person until a "Vamoris.mdb" is picked or they give up.
    for (;;) {
        // Something at the database's name that is no database (a FIFO, a folder, a
        // link that leads nowhere) is named, never looked past.
        const QString notDatabase = notDatabaseLine(path);
        if (!notDatabase.isEmpty()) {
            ErrText = text(1017) + kCrLf + notDatabase;
            return false;
        }
        if (fileExists(path)) {
            if (hasDatabaseName(path))
                break;
            exchanges.tell(text(112));
        }
        const QList<std::pair<QString, QString>> filters{
            {QStringLiteral("Microsoft Access Baze Podataka (*.mdb)"), QStringLiteral("*.mdb")},
            {QStringLiteral("Svi Fajlovi (*.*)"), QStringLiteral("*.*")}};
        const std::optional<QString> chosen =
            exchanges.locate(text(110), filters, context.programFolder);
        if (chosen) {
            path = chosen->trimmed();
            continue;
        }
        // With no backup there is nothing to offer: said as the restore would say it.
        if (!fileExists(backupPath(context))) {
            ErrText = text(1014) + kCrLf + kCrLf + noBackupText(context);
            return false;
        }
        if (!exchanges.ask(backupText(context, exchanges, 1096), true)) {
            ErrText = text(1013);
            return false;
        }
        QString restoreText;
        if (!restoreSaying(context, exchanges, restoreText)) {
            ErrText = text(1014) + kCrLf + kCrLf + restoreText;
            return false;
        }
        path = context.databasePath;
        writeSetting = false;
        break;
    }

    if (writeSetting)
        exchanges.rememberDatabasePath(path);
    // From here on the routines work on the database found.
    Context found = context;
    found.databasePath = path;

    bool repairTried = false;
    for (;;) {
        std::optional<DbException> failure;
        QStringList missing;
        if (testOpen(found, path, failure, missing))
            return true;
        // Tables a repair cannot make up: said as it is, and the file stays untouched.
        if (!missing.isEmpty()) {
            ErrText = text(1093, {{QStringLiteral("%2"), missing.join(QStringLiteral(", "))},
                                  {QStringLiteral("%1"), QDir::toNativeSeparators(path)}});
            return false;
        }
        // A repair cannot find the password: the file stays untouched.
        if (passwordRefused(found, *failure, path)) {
            ErrText = passwordText(found, path);
            return false;
        }
        // Only a damaged file goes to repair and restore; a busy, locked or unreadable
        // one is reported as it is.
        if (repairTried || failure->kind() != DbErrorKind::Damaged) {
            ErrText = text(1017) + kCrLf + engineLines(*failure);
            return false;
        }
        repairTried = true;
        switch (repairThenRestore(found, exchanges, text(1016), kCrLf + kCrLf, ErrText)) {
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

bool checkDatabase(const Context& context, Exchanges& exchanges, QString& ErrText)
{
    return guarded(ErrText, [&](QString& said) { return check(context, exchanges, said); });
}

void checkFile(const Context& context, const QString& path)
{
    openChecked(context, path).close();
}

void noteDatabaseOpened()
{
    g_databaseOpened = true;
}

bool databaseOpenedThisSession()
{
    return g_databaseOpened;
}

bool passwordRefused(const Context& context, const DbException& e, const QString& path)
{
    // The key is proven by the first read: a file of some size that fails it is
    // ciphered with another password, or is damaged from its first page on. The two
    // look alike; a backup that opens with the same password proves it right.
    // A file of the newer format keyed with this password opens nowhere here either.
    if (e.kind() != DbErrorKind::Damaged || e.number() != DbErrorNumber::NotADatabase ||
        QFileInfo(path).size() <= 0)
        return false;
    return CipherFormat::isNewerFormatFile(path, PasswordCopy(context).text()) ||
           !opensWithPassword(context, backupPath(context));
}

QString passwordText(const Context& context, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (CipherFormat::isNewerFormatFile(path, PasswordCopy(context).text()))
        return text(1092, {{QStringLiteral("%1"), shown}});
    return text(1018, {{QStringLiteral("%1"), shown}});
}

} // namespace Upkeep
