#include "upkeep/BackupOffer.h"

#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"
#include "upkeep/UpkeepFiles.h"

#include <QDateTime>
#include <QFileInfo>

namespace Upkeep {

QString backupText(int id)
{
    const QDateTime made = QFileInfo(backupPath()).lastModified();
    // The path last: a "%2" in it stays as it is.
    return LoadResStringEx(id, {{QStringLiteral("%2"), Formats::dateText(made.date())},
                                {QStringLiteral("%3"), Formats::clock(made.time(), false)},
                                {QStringLiteral("%1"), shownBackupPath()}});
}

QString noBackupText()
{
    return LoadResStringEx(1035, {{QStringLiteral("%1"), backupPath()}});
}

bool restoreSaying(QString& restoreText)
{
    bool restored = false;
    if (RestoreBackupDatabaseEx(restoreText, restored))
        return true;
    if (restored)
        msgBox(restoreText, MsgIcon::Exclamation);
    return restored;
}

} // namespace Upkeep

using namespace Upkeep;

DamageRemedy RepairOfferingBackup(QString& ErrText)
{
    ErrText.clear();
    QString repairText;
    bool replaced = false;
    if (guarded(repairText, [&replaced](QString& t) { return repairDatabase(t, replaced); }))
        return DamageRemedy::Repaired;
    if (!replaced) {
        ErrText = repairText;
        return DamageRemedy::Failed;
    }
    // The repaired database stands in place: said as it is, with what the repair
    // could not carry over and where the original and the backup are kept; the backup
    // is offered instead, and declining goes on with the repaired database.
    const QString heading = LoadResStringEx(1027) + kCrLf;
    if (repairText.startsWith(heading))
        repairText.remove(0, heading.size());
    const QString repaired = LoadResStringEx(1011) + QLatin1Char('\n') + repairText;
    if (!fileExists(backupPath())) {
        msgBox(repaired + QLatin1Char('\n') +
                   LoadResStringEx(1091, {{QStringLiteral("%1"), shownBackupPath()}}),
               MsgIcon::Exclamation);
        return DamageRemedy::Repaired;
    }
    if (msgBox(repaired + QLatin1Char('\n') + backupText(1096), MsgIcon::Exclamation,
               MsgButtons::YesNo, MsgResult::No) != MsgResult::Yes)
        return DamageRemedy::Repaired;
    QString restoreText;
    if (restoreSaying(restoreText))
        return DamageRemedy::Restored;
    msgBox(LoadResStringEx(1014) + kCrLf + kCrLf + restoreText + kCrLf + kCrLf +
               LoadResStringEx(1019),
           MsgIcon::Exclamation);
    return DamageRemedy::Repaired;
}

DamageRemedy RepairThenRestore(const QString& notice, const QString& restoreBreak, QString& ErrText)
{
    msgBox(notice, MsgIcon::Exclamation);
    QString repairText;
    const DamageRemedy repair = RepairOfferingBackup(repairText);
    if (repair != DamageRemedy::Failed)
        return repair;
    if (!fileExists(backupPath())) {
        // Nothing to offer: the repair's failure is said with that, and it ends as
        // the restore of a missing backup would.
        QString said = LoadResStringEx(1015, {{QStringLiteral("%1"), repairText}});
        said.truncate(said.lastIndexOf(QLatin1Char('\n')) + 1);
        msgBox(said + LoadResStringEx(1091, {{QStringLiteral("%1"), shownBackupPath()}}),
               MsgIcon::Exclamation);
        ErrText = LoadResStringEx(1014) + restoreBreak + noBackupText();
        return DamageRemedy::Failed;
    }
    if (msgBox(LoadResStringEx(1015, {{QStringLiteral("%1"),
                                       repairText + QLatin1Char('\n') + backupText(1090)}}),
               MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes) != MsgResult::Yes) {
        ErrText = LoadResStringEx(1013);
        return DamageRemedy::Failed;
    }
    QString restoreText;
    if (!restoreSaying(restoreText)) {
        ErrText = LoadResStringEx(1014) + restoreBreak + restoreText;
        return DamageRemedy::Failed;
    }
    return DamageRemedy::Restored;
}
