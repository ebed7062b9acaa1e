#pragma once

#include "shell/core/Prompter.h"

#include <QDate>
#include <QString>
#include <QStringList>

/// Document numbers: the two counters of table DocNumber (the last pro-forma invoice
/// and the last invoice prepared for printing), shared by every workstation, and the
/// number text printed on a document ("41/2026").
namespace DocumentNumber {

/// The items of the delimiter list; a delimiter is the first character of its item
/// (" (razmak)" a space, the empty item none).
QStringList delimiterItems();
/// The items of the suffix list.
QStringList suffixItems();
/// The date suffix for a suffix-list index: 0 "yyyy", 1 "yy", 2 "MMyyyy", 3 "MMyy";
/// any other index (also none, -1) the four-digit year.
QString suffix(int index, const QDate& today);
/// The number text: counter, the delimiter item's first character, the suffix.
QString numberText(const QString& counter, const QString& delimiterItem, int suffixIndex,
                   const QDate& today);
/// The caption of the number button: the last number, or, when it is not known (-1),
/// the request to set it.
QString caption(qint32 number);
/// The preview label: the number text followed by ", od"; for a caption that is no
/// number (the number is not known) the request to set the number first.
QString previewText(const QString& counter, const QString& delimiterItem, int suffixIndex,
                    const QDate& today);
/// The number text back from a preview label (its last four characters dropped).
QString numberTextOfPreview(const QString& preview);

/// What the person typed into the set-number input box.
enum class Entry
{
    Empty,   ///< nothing (also Cancel): nothing changes, no message
    Invalid, ///< not a whole number from 0 to 2147483647 in decimal digits
    Valid
};
/// Checks an entry; blanks around it are ignored, "007" is 7.
Entry parseEntry(const QString& text, qint32& value);

/// The outcome of reading or changing a counter: the number, or -1 with the message
/// to show (and its icon).
struct Outcome
{
    qint32 number = -1;
    QString message;
    MsgIcon icon = MsgIcon::None;
    bool ok() const { return number >= 0 && message.isEmpty(); }
};

/// The counter field of a document type: 0 pro-forma invoice, any other value invoice.
QString counterField(qint32 openType);

/// The counter of the type in the database file at path, read in a read transaction;
/// creates the table (with one row of zeros) when it is missing and adds the zero row
/// when it is empty: the first use of a new database. A counter stored as NULL is not
/// set (a repair or restore could not read it), and one that is no whole number from 0
/// up is not known either: -1 and the message that the number must be set with the
/// number button before the next document.
Outcome get(const QString& path, const QString& password, qint32 openType);
/// value -1 raises the counter by one in one immediate transaction and returns the
/// number taken; any other value (0 to 2147483647) replaces the counter, refused while
/// another workstation is connected to the file. On failure nothing is stored and the
/// number is -1. Only the table's first row is read or changed. A counter that is not
/// set, or is no whole number from 0 up, is never raised, only replaced. Waits for another
/// workstation's write at most the engine's busy timeout in all, with the wait pointer shown.
Outcome set(const QString& path, const QString& password, qint32 openType, qint64 value);

} // namespace DocumentNumber
