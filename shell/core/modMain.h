#pragma once

// The common module: routines and process-wide values that every window uses.

#include "resources/StringTable.h"
#include "upkeep/DatabaseUpkeep.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>

class DbException;
class QWidget;

// --- Process-wide values, loaded once by Main and changed by the Options dialog and
// the tip window (each writes its settings key at the same time).
inline float KursKupovni = 80.0f;
inline bool CeneDinarske = true;
inline bool AskBeforeDelete = true;
inline bool MakeProperCase = true;
inline bool ShowTipsAtStartup = true;
inline bool ShowTipsAtRandom = false;
/// The help file path of the process, set by FindHelpFile.
inline QString HelpFilePath;

/// The folder of the program's own files: DORVANEL_PROGRAM_FOLDER when set, else the
/// folder of the executable when writable, else the per-user data folder.
QString programFolder();
/// programFolder() joined with a file name.
QString programFile(const QString& name);
/// A file the program ships (help, tips): the program folder's copy when there is
/// one, else the one installed beside the executable or in the installed data folder
/// (share/dorvanel); the program folder's path when none exists.
QString programDataFile(const QString& name);
/// Setting Settings/DatabasePath, default the program folder's "Vamoris.mdb".
QString databasePath();
/// The folder where PDFs are proposed (the export, the printer's file): the documents
/// folder, else the home folder.
QString pdfFolder();

// --- Strings (the string table and its MissingStringError live in resources/).
using Placeholder = std::pair<QString, QVariant>;
/// A value as the user's locale writes it in a message: whole numbers as plain digits,
/// decimal numbers with the user's decimal separator and no group separators, Booleans
/// "True"/"False", dates in the locale's short form, texts as they are.
QString PlaceholderText(const QVariant& value);
/// Loads string id and replaces each placeholder by its value, pair after pair.
/// Throws MissingStringError for an unknown id.
QString LoadResStringEx(int id, std::initializer_list<Placeholder> pairs = {});
/// The engine's current errors (those of the last failure the data layer reported)
/// as "[n] description" lines joined by CR LF. For code that has no exception at hand.
QString GetDAOErrors();
/// The errors of a caught exception in the same form. Prefer it where the exception
/// is at hand: cleanup that failed in between cannot change what it says.
QString GetDAOErrors(const DbException& e);
/// Any caught failure in the same form: an engine error's lines, else "[0] " and its text.
QString GetDAOErrors(const std::exception& e);
/// Locale item 14 (decimal separator) or 15 (thousands separator); "" otherwise.
QString GetLocaleString(int item);
/// The number a text holds: trimmed, its first character after any sign that is no
/// digit taken as the decimal separator, then read by the user's number rules; nullopt
/// for a text that does not read (the empty text too) or a number beyond a float's range.
std::optional<float> ReadSingle(const QString& text);
/// ReadSingle, 0 for a text that does not read.
float StrToSingle(const QString& text);
QString ChangeCase(const QString& text, int mode);
QString GetFileName(const QString& path);
float GetExchangeRate();

// --- Firm-data scrambling.
QString SwapPairs(const QString& text, bool unscramble);
/// Works on Windows-1250 codes (the five codes the code page leaves undefined stand
/// for their own C1 control characters, so every result reads back); returns false
/// (and leaves result empty) when text holds a character outside that set or NUL.
bool SubstituteChars(const QString& text, QString& result);
/// Whether every character of text can be stored as firm data.
bool CanStoreFirmData(const QString& text);
/// The message that refuses text as firm data, naming its first character that cannot
/// be stored; "" when every character can be stored.
QString FirmDataRefusal(const QString& text);
/// Stores a firm-data value (trimmed, scrambled) under Settings/key; false when the
/// text holds a character that cannot be stored.
bool WriteFirmData(const QString& key, const QString& text,
                   const QString& section = QStringLiteral("Settings"));
QString ReadFirmData(const QString& key, const QString& section = QStringLiteral("Settings"));

// --- The database file's upkeep (upkeep/), on the program folder, the database and the
// password the settings name at the call, its exchanges through the Prompter seam.
bool CheckDatabase(QString& ErrText);
bool RepairDatabase(QString& ErrText);
bool RestoreBackupDatabase(QString& ErrText);
/// openedThisSession: the caller's session opened the database successfully.
bool BackupDatabase(QString& ErrText, bool openedThisSession);
/// BackupDatabase with DatabaseOpenedThisSession().
bool BackupDatabase(QString& ErrText);
void KillFile(const QString& path);
/// The start-up check's test-open succeeded in this process.
bool DatabaseOpenedThisSession();
bool DatabasePasswordRefused(const DbException& e, const QString& path);
QString DatabasePasswordText(const QString& path);
/// Runs the start's check on the database: throws DbException for what it finds.
void CheckDatabaseFile();
DamageRemedy RepairOfferingBackup(QString& ErrText);
DamageRemedy RepairThenRestore(const QString& notice, const QString& restoreBreak,
                               QString& ErrText);
/// What the upkeep routines are given: the program folder, the database and the
/// password as the settings name them now.
Upkeep::Context upkeepContext();

// --- Exchanges with the person (through the Prompter seam).
bool FindHelpFile();
bool ShellOpen(QWidget* owner, const QString& target);
