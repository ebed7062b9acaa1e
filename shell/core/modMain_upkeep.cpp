// The common module's routines of the database file's upkeep: the upkeep itself
// (upkeep/) given what it needs of the program around it.

#include "shell/core/modMain.h"

#include "files/WritingMark.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"

#include <QDate>
#include <QTime>

#include <exception>

namespace {

/// The upkeep's exchanges through the Prompter seam.
class PrompterExchanges : public Upkeep::Exchanges
{
public:
    void tell(const QString& text) override { msgBox(text, MsgIcon::Exclamation); }
    bool ask(const QString& text, bool yesByDefault) override
    {
        return msgBox(text, MsgIcon::Exclamation, MsgButtons::YesNo,
                      yesByDefault ? MsgResult::Yes : MsgResult::No) == MsgResult::Yes;
    }
    std::optional<QString> locate(const QString& title,
                                  const QList<std::pair<QString, QString>>& filters,
                                  const QString& folder) override
    {
        QList<FileFilter> shown;
        for (const auto& [description, pattern] : filters)
            shown.append({description, pattern});
        return Prompter::instance().openFile(title, shown, folder, true);
    }
    QString dateText(const QDate& date) const override { return Formats::dateText(date); }
    QString timeText(const QTime& time) const override { return Formats::clock(time, false); }
    void rememberDatabasePath(const QString& path) override
    {
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
    }
};

/// Removes what a writer killed midway left under a temporary name in the program's
/// other places: the text files' and PDFs' in the program folder (and the PDF export's
/// own folder), the settings file's (beside it, and beside the file its links lead to).
/// Only names that carry the program's own mark go (see Files::removeIfAbandoned).
void removeAbandonedFiles()
{
    const QRegularExpression textFiles =
        Files::temporaryNames(QStringLiteral("Report\\.txt|PriceList\\.txt|TError\\.txt"));
    const QRegularExpression pdfFiles = Files::temporaryNames(QStringLiteral("(?i:.+\\.pdf)"));
    Files::removeAbandoned(programFolder(), textFiles);
    Files::removeAbandoned(programFolder(), pdfFiles);
    Files::removeAbandoned(pdfFolder(), pdfFiles);
    SettingsStore::removeAbandonedCopies();
}

} // namespace

Upkeep::Context upkeepContext()
{
    return {programFolder(), databasePath(), SettingsStore::databasePassword()};
}

bool CheckDatabase(QString& ErrText)
{
    ErrText.clear();
    if (!SettingsStore::readable(ErrText))
        return false;
    try {
        removeAbandonedFiles();
    } catch (const std::exception& e) {
        ErrText = GetDAOErrors(e);
        return false;
    }
    PrompterExchanges exchanges;
    return Upkeep::checkDatabase(upkeepContext(), exchanges, ErrText);
}

bool RepairDatabase(QString& ErrText)
{
    return Upkeep::repairDatabase(upkeepContext(), ErrText);
}

bool RestoreBackupDatabase(QString& ErrText)
{
    bool restored = false;
    return Upkeep::restoreBackupDatabase(upkeepContext(), ErrText, restored);
}

bool BackupDatabase(QString& ErrText, bool openedThisSession)
{
    return Upkeep::backupDatabase(upkeepContext(), ErrText, openedThisSession);
}

bool BackupDatabase(QString& ErrText)
{
    return BackupDatabase(ErrText, DatabaseOpenedThisSession());
}

void KillFile(const QString& path)
{
    Upkeep::killFile(path);
}

bool DatabaseOpenedThisSession()
{
    return Upkeep::databaseOpenedThisSession();
}

bool DatabasePasswordRefused(const DbException& e, const QString& path)
{
    return Upkeep::passwordRefused(upkeepContext(), e, path);
}

QString DatabasePasswordText(const QString& path)
{
    return Upkeep::passwordText(upkeepContext(), path);
}

void CheckDatabaseFile()
{
    const Upkeep::Context context = upkeepContext();
    Upkeep::checkFile(context, context.databasePath);
}

DamageRemedy RepairOfferingBackup(QString& ErrText)
{
    PrompterExchanges exchanges;
    return Upkeep::repairOfferingBackup(upkeepContext(), exchanges, ErrText);
}

DamageRemedy RepairThenRestore(const QString& notice, const QString& restoreBreak, QString& ErrText)
{
    PrompterExchanges exchanges;
    return Upkeep::repairThenRestore(upkeepContext(), exchanges, notice, restoreBreak, ErrText);
}
