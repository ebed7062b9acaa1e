#pragma once

#include <QString>

#include <functional>
#include <optional>

/// The per-user settings store: an INI file Dorvanel/Dorvanel.ini under the user's
/// configuration folder, application "Dorvanel", every value stored as text. Values
/// missing there are read from the system-wide file of the same name (an
/// administrator's defaults, such as the database password).
/// A settings file that is no regular file (a FIFO, a folder) is never read, and one
/// that cannot be read gives no values: readable() says why, and a write fails with
/// the same message.
namespace SettingsStore {

QString read(const QString& section, const QString& key, const QString& defaultValue = {});
void write(const QString& section, const QString& key, const QString& value);

/// Booleans are written "True"/"False"; read as "True"/"False" in any letter case,
/// or a number (0 false, anything else true) in the C locale or the user's. Other
/// text gives defaultValue.
bool readBool(const QString& section, const QString& key, bool defaultValue);
void writeBool(const QString& section, const QString& key, bool value);
QString boolText(bool value);
bool textToBool(const QString& text, bool defaultValue);
/// The same reading, with nothing for a text that is no Boolean.
std::optional<bool> boolFromText(const QString& text);

/// Whole numbers as decimal digits; unreadable text gives defaultValue.
int readInt(const QString& section, const QString& key, int defaultValue);
void writeInt(const QString& section, const QString& key, int value);

/// A single-precision number as text: the user's decimal separator, no group
/// separators, up to 7 significant digits ("81,5", "80", "0,3333333").
QString singleText(float value);

/// The database password: setting Settings/DatabasePassword, or the built-in default
/// when no settings file names one. Never written, shown or logged by the program.
QString databasePassword();
/// No settings file names the shop's own database password: the built-in one, which
/// protects nothing, is in use.
bool usesBuiltInDatabasePassword();

/// The file a write of the settings replaces: the settings file itself, or the file its
/// symbolic links lead to when each link on the way, and each folder that holds one,
/// belongs to the user or root and no one else may write that folder. The path holds no
/// link (a file not made yet may be missing). "" with why set, naming the link and the
/// reason, when a link may not be followed, leads nowhere or goes round in a loop: a
/// write of the settings is then refused with that message.
QString fileTarget(QString& why);

/// Writes pending changes to disk and takes in changes others made to the file. The
/// event loop and the end of the application do it as well. Only the lines of the keys
/// written change, and the file is replaced only by a complete new one (every write and
/// the sync to disk checked) that QSettings reads back as the old one with the new
/// values in, and only while the file is the one read (a file another program saved
/// meanwhile is read again and the values put into it). A link in the file's place is
/// written at its target when it can be trusted (see fileTarget()), in the folder
/// opened once after that check; the file keeps its owner, group and their permission
/// bits, others lose theirs. Another program's save that cannot be put back after a
/// swap is kept beside the file under a name of its own, which the message names. A
/// file that is no regular file (a FIFO) is refused with a message, never waited on.
/// While another instance writes the file, sync waits a moment under the wait pointer.
/// False when the file could not be written (the values stay in the store and the next
/// sync tries again); after a good one, read() gives the values written.
bool sync();
/// The system's reason the last sync could not write the file; "" after a good one.
QString lastError();

/// The settings files are regular files the user may read, or missing. False, with
/// why naming the one that is something else (a FIFO, a folder, a socket, a device),
/// which the program neither reads nor writes: opening a FIFO would hold it up for
/// good; or one that cannot be read, naming what is in the way (a link to nothing, a
/// file the user may not read, something other than a folder in the settings folder's
/// place). Such settings are never taken for missing ones.
bool readable(QString& why);

/// The start's clean-up: removes what a write killed midway left under a temporary name,
/// beside the settings file and beside the file its links lead to (where they can be
/// trusted, see fileTarget()); never in a folder while another instance writes there.
void removeAbandonedCopies();

/// Test hooks: another program at the moments of a write that no test can hit from
/// outside.
namespace Faults {
/// The moments of a write, in their order: the path checked, its folder opened, the
/// folder's lock taken, the file read, the new file written and read back, just before
/// the write looks whether the file is still the one it read, between that look and the
/// swap, and just after the swap (the last three are Files::CheckedFile's steps; its
/// Faults fail the swap back of another program's file, and the keeping aside).
enum class Moment
{
    Checked,
    FolderOpened,
    Locked,
    Read,
    Written,
    BeforeLook,
    AfterLook,
    Swapped
};
/// Runs run at that moment of every write from now on (another program saving the
/// file, a folder exchanged on the way); an empty run ends it.
void runAt(Moment moment, std::function<void()> run);
} // namespace Faults

} // namespace SettingsStore
