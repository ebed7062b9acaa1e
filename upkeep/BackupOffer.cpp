#include "upkeep/BackupOffer.h"

#include "upkeep/UpkeepFiles.h"

#include <QDateTime>
#include <QFileInfo>

namespace Upkeep {

QString backupText(const Context& context, const Exchanges& exchanges, int id)
{
    const QDateTime made = QFileInfo(backupPath(context)).lastModified();
    // The path last: a "%2" in it stays as it is.
    return text(id, {{QStringLiteral("%2"), exchanges.dateText(made.date())},
                     {QStringLiteral("%3"), exchanges.timeText(made.time())},
                     {QStringLiteral("%1"), shownBackupPath(context)}});
}

QString noBackupText(const Context& context)
{
    return text(1035, {{QStringLiteral("%1"), backupPath(context)}});
}

bool restoreSaying(const Context& context, Exchanges& exchanges, QString& restoreText)
{
    bool restored = false;
    if (restoreBackupDatabase(context, restoreText, restored))
        return true;
    if (restored)
        exchanges.tell(restoreText);
    return restored;
}

DamageRemedy repairOfferingBackup(const Context& context, Exchanges& exchanges, QString& ErrText)
{
    ErrText.clear();
    QString repairText;
    RepairOutcome outcome;
    if (guarded(repairText, [&](QString& said) { return repairReplacing(context, said, outcome); }))
        return DamageRemedy::Repaired;
    if (!outcome.replaced) {
        ErrText = repairText;
        return DamageRemedy::Failed;
    }
    // The repaired database stands in place: said as it is, with what the repair
    // could not carry over and where the original and the backup are kept; the backup
    // is offered instead, and declining goes on with the repaired database.
    const QString heading = text(1027) + kCrLf;
    if (repairText.startsWith(heading))
        repairText.remove(0, heading.size());
    // Nothing lost, only the folder not synced: the compacted file is in place, and the
    // backup would only throw away what was done since.
    if (!outcome.rowsLost) {
        exchanges.tell(text(1030) + QLatin1Char('\n') + repairText);
        return DamageRemedy::Repaired;
    }
    const QString repaired = text(1011) + QLatin1Char('\n') + repairText;
    if (!fileExists(backupPath(context))) {
        exchanges.tell(repaired + QLatin1Char('\n') +
                       text(1091, {{QStringLiteral("%1"), shownBackupPath(context)}}));
        return DamageRemedy::Repaired;
    }
    if (!exchanges.ask(repaired + QLatin1Char('\n') + backupText(context, exchanges, 1096), false))
        return DamageRemedy::Repaired;
    QString restoreText;
    if (restoreSaying(context, exchanges, restoreText))
        return DamageRemedy::Restored;
    exchanges.tell(text(1014) + kCrLf + kCrLf + restoreText + kCrLf + kCrLf + text(1019));
    return DamageRemedy::Repaired;
}

DamageRemedy repairThenRestore(const Context& context, Exchanges& exchanges, const QString& notice,
                               const QString& restoreBreak, QString& ErrText)
{
    exchanges.tell(notice);
    QString repairText;
    const DamageRemedy repair = repairOfferingBackup(context, exchanges, repairText);
    if (repair != DamageRemedy::Failed)
        return repair;
    if (!fileExists(backupPath(context))) {
        // Nothing to offer: the repair's failure is said with that, and it ends as
        // the restore of a missing backup would.
        QString said = text(1015, {{QStringLiteral("%1"), repairText}});
        said.truncate(said.lastIndexOf(QLatin1Char('\n')) + 1);
        exchanges.tell(said + text(1091, {{QStringLiteral("%1"), shownBackupPath(context)}}));
        ErrText = text(1014) + restoreBreak + noBackupText(context);
        return DamageRemedy::Failed;
    }
    if (!exchanges.ask(
            text(1015, {{QStringLiteral("%1"),
                         repairText + QLatin1Char('\n') + backupText(context, exchanges, 1090)}}),
            true)) {
        ErrText = text(1013);
        return DamageRemedy::Failed;
    }
    QString restoreText;
    if (!restoreSaying(context, exchanges, restoreText)) {
        ErrText = text(1014) + restoreBreak + restoreText;
        return DamageRemedy::Failed;
    }
    return DamageRemedy::Restored;
}

} // namespace Upkeep
