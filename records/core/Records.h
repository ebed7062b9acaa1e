#pragma once

// The customer and computer records as the main window's first two tabs show them:
// the fields and the boxes they are bound to, the display text that names a record in
// the pickers and tab captions, and the required-field check.

#include "shell/core/PickerEntries.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace Records {

/// The record kind: the tab number less one, and the index of Data1(k), Combo1(k),
/// Picture1(k) and RecordChanged(k).
enum class RecordKind
{
    Customer = 0,
    Computer = 1
};

/// A key that names no record: the pickers' "nothing selected", the -1 of the record
/// sources.
constexpr int NoKey = NoPickerKey;

/// Where a field of a record is shown on its tab.
enum class ControlKind
{
    TextBox,    ///< Text1(box)
    DatePicker, ///< DTPicker1(box)
    CheckBox    ///< Check1 (box is 0)
};

struct BoundField
{
    QString field;
    ControlKind control;
    int box;
};

/// The bound fields of the kind, in the tab order of its panel.
const QList<BoundField>& boundFields(RecordKind kind);
/// The table of the kind ("Customers", "Computers") and its key field ("CustID",
/// "MachineID").
QString tableName(RecordKind kind);
QString keyField(RecordKind kind);
/// Every field of the kind's table: the key, CustID for a computer, the bound fields.
QStringList tableFields(RecordKind kind);

/// A field's value by name; a null QVariant stands for Null (and for a field not given).
using FieldReader = std::function<QVariant(const QString& field)>;
/// A reader over a set of values; fields not in it read as Null.
FieldReader fieldsFrom(const QHash<QString, QVariant>& values);

/// Text without its leading and trailing blanks (spaces only, as the record rules
/// trim; a tab or a line break is kept).
QString trimBlanks(const QString& text);

/// The display text of a customer: with firmAddress set and a firm name that is not
/// blank, that firm name without its leading and trailing blanks; otherwise surname,
/// ", ", given name and, when the nickname is not exactly empty, " - " and the
/// nickname. Names are used as they stand.
QString customerDisplayText(bool firmAddress, const QString& firmName, const QString& surname,
                            const QString& givenName, const QString& nickName);
/// The same from stored fields: Null text counts as empty, a Null FirmAddress as false.
QString customerDisplayText(const FieldReader& field);
/// The display text of a computer: MachineName as stored ("" for Null).
QString computerDisplayText(const QVariant& machineName);
QString displayText(RecordKind kind, const FieldReader& field);

/// A required field: its box Text1(box), its field and the number of its message.
struct RequiredField
{
    int box;
    QString field;
    int stringId;
};
/// The required fields of the kind in the order they are checked.
const QList<RequiredField>& requiredFields(RecordKind kind);

struct Validation
{
    int firstMissing = -1; ///< Text1 index of the first missing field, -1 when complete
    QString text;          ///< every missing field's message, joined by CR LF; "" when complete
    bool complete() const { return firstMissing < 0; }
};

/// ValidateRecord: a required field whose text is empty once its blanks are trimmed is
/// missing; every field is looked at. boxText gives the text of Text1(box).
Validation validateRecord(RecordKind kind, const std::function<QString(int box)>& boxText);
/// The same on field values (Null is missing).
Validation validateFields(RecordKind kind, const FieldReader& field);

/// The save question (string 126) around the missing fields' text.
QString saveQuestionText(const QString& missingText);
/// The picker's message for a record no longer in the database (string 118).
QString notFoundText(const QString& entryText);
/// The message for the record shown when another workstation has deleted it (string
/// 1051): what was typed into it is lost, and the records are shown as they now are.
QString deletedElsewhereText(const QString& entryText);
/// The message for a new computer whose customer another workstation has deleted
/// (string 1070): the computer is not saved, and the records are shown as they now are.
QString ownerDeletedElsewhereText(const QString& customerText);
/// The message for a record found deleted at another workstation with nothing typed
/// into it here (picked, or left by an Add) (string 1071).
QString goneElsewhereText(const QString& entryText);

} // namespace Records
