#pragma once

// The database file's upkeep: the start-up check, repair and compact, the backup and
// its restore. The routines that take an ErrText report every failure through it and
// never raise one; checkFile() raises what it finds (DbException), as do the steps
// inside the upkeep that the routines catch (the engine's hold, OwnCopy::hold()).
// The upkeep includes nothing of the shell: what it needs of the program around it is
// passed in, the places and the password as a Context, the exchanges with the person
// through Exchanges.

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class DbException;
class QDate;
class QTime;

/// What became of a damaged database in Upkeep::repairThenRestore.
enum class DamageRemedy
{
    Repaired,
    Restored,
    Failed
};

namespace Upkeep {

/// Where the upkeep works, and with which password, as the settings say at the call.
struct Context
{
    /// The folder of the program's own files: the backup, the temporary file and the
    /// upkeep's lock lie there.
    QString programFolder;
    /// The database (setting DatabasePath, with its default).
    QString databasePath;
    /// The database password from the settings.
    QString password;

    /// name in the program folder.
    QString file(const QString& name) const;
};

/// The upkeep's exchanges with the person, and the one setting it writes.
class Exchanges
{
public:
    virtual ~Exchanges() = default;
    /// A message with the exclamation icon and OK.
    virtual void tell(const QString& text) = 0;
    /// A question with the exclamation icon, Yes and No; yesByDefault: Enter answers
    /// Yes. True for Yes.
    virtual bool ask(const QString& text, bool yesByDefault) = 0;
    /// The open-file dialog that locates the database: its title, its filters
    /// (description, pattern), the folder it opens at; the chosen file must exist.
    /// Nothing when cancelled.
    virtual std::optional<QString> locate(const QString& title,
                                          const QList<std::pair<QString, QString>>& filters,
                                          const QString& folder) = 0;
    /// A day and a time of day as the program shows them.
    virtual QString dateText(const QDate& date) const = 0;
    virtual QString timeText(const QTime& time) const = 0;
    /// Writes the setting DatabasePath.
    virtual void rememberDatabasePath(const QString& path) = 0;
};

/// Finds and test-opens the database, repairing it or putting the backup in its place.
bool checkDatabase(const Context& context, Exchanges& exchanges, QString& ErrText);
/// Repairs and compacts the database in place.
bool repairDatabase(const Context& context, QString& ErrText);
/// What repairDatabase() says when it is refused because another instance is connected.
QString repairRefusedForOthers();
/// Puts the backup in the database's place; restored tells whether it stands there,
/// also when the result is false because its folder could not be synced afterwards
/// (ErrText then says so).
bool restoreBackupDatabase(const Context& context, QString& ErrText, bool& restored);
/// Copies the database to Vamoris.bkp after the full integrity check; a file that
/// fails it never replaces the last good backup. openedThisSession: the caller's
/// session opened the database successfully (it chooses the heading of a refusal).
bool backupDatabase(const Context& context, QString& ErrText, bool openedThisSession);
/// Deletes the file at path, if one stands there; a folder of that name is left alone.
void killFile(const QString& path);
/// The open of the database at path failed because the file does not open with the
/// password, nor does the backup (no repair can help it).
bool passwordRefused(const Context& context, const DbException& e, const QString& path);
/// The message for that: the file does not open with the password in the settings.
QString passwordText(const Context& context, const QString& path);
/// Runs the start's check on the database at path: it opens with the password and
/// passes the engine's quick check. Throws DbException: the engine's failure, or
/// Damaged for what the check found.
void checkFile(const Context& context, const QString& path);
/// Repairs the database (repairDatabase). When the repair put a repaired copy in place
/// but has something to say, says it: rows lost (under the heading that the database
/// was repaired, with where the damaged original and the last backup are kept, and the
/// backup offered, named with when it was made), or only that its folder could not be
/// synced. Repaired: the repaired database is in place (the person declined the backup,
/// or it could not be put in place, which was said). Restored: the backup is in place.
/// Failed: nothing was replaced; ErrText is the repair's text.
DamageRemedy repairOfferingBackup(const Context& context, Exchanges& exchanges, QString& ErrText);
/// Shows notice, then repairs the damaged database; when the repair fails and the
/// person takes the backup instead, restores it. Restored: the backup is in place and
/// must be opened again. Failed: ErrText says why, the person declining the backup or
/// the restore's heading, restoreBreak and the restore's own text.
DamageRemedy repairThenRestore(const Context& context, Exchanges& exchanges, const QString& notice,
                               const QString& restoreBreak, QString& ErrText);
/// Records that this process opened the database successfully; the start-up check's
/// test-open calls it. The backup routine never sets it.
void noteDatabaseOpened();
bool databaseOpenedThisSession();

} // namespace Upkeep
