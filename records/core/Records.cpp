/*
 * Defines the customer and computer record layouts as fixed tables: which field sits in which
 * Text1, DTPicker1 or Check1 box, and which fields are required, with their message ids. From
 * these tables it derives the table's field list, the display text that names a record, and the
 * required-field check. validateFields turns field values into box texts so that both checks go
 * through validateRecord. The message helpers fill the "%1" of a resource string through
 * LoadResStringEx.
 */
#include "records/core/Records.h"

#include "shell/core/modMain.h"

namespace Records {

namespace {

// Latin-1 is enough here: every field name in these tables is plain ASCII.
BoundField text(const char* field, int box)
{
    return {QString::fromLatin1(field), ControlKind::TextBox, box};
}

BoundField date(const char* field, int box)
{
    return {QString::fromLatin1(field), ControlKind::DatePicker, box};
}

// Separates the messages of the missing fields in validateRecord's text.
const QString crlf = QStringLiteral("\r\n");

} // namespace

const QList<BoundField>& boundFields(RecordKind kind)
{
    // Box numbers index Text1 for text fields and DTPicker1 for dates, so each numbering starts at
    // 0; Check1 has box 0. Customer text boxes lie in 0 to 18, and computer boxes in 19 to 36 plus
    // 39 and 40. Text1_Change maps a box to its tab by these ranges, so a new box must keep within
    // them.
    static const QList<BoundField> customer{
        text("Surname", 0),    text("GivenName", 1),
        text("NickName", 2),   date("BirthDate", 0),
        text("BirthPlace", 3), text("PIDNo", 4),
        date("IssueDate", 1),  text("IssuePlace", 5),
        date("ValidUntil", 2), text("Comments", 18),
        text("FirmName", 6),   {QStringLiteral("FirmAddress"), ControlKind::CheckBox, 0},
        text("Street", 7),     text("City", 8),
        text("State", 9),      text("ZIP", 10),
        text("Country", 11),   text("Phone", 12),
        text("Cellular", 13),  text("FAX", 14),
        text("EMail", 15),     text("Web", 16),
        text("ICQ", 17),
    };
    static const QList<BoundField> computer{
        text("MachineName", 19), text("Processor", 20), text("MotherBoard", 21),
        text("CacheMem", 22),    text("RAMMem", 23),    text("HD", 24),
        text("Floppy", 25),      text("CD", 26),        text("CDWriter", 27),
        text("VideoCard", 28),   text("SoundCard", 29), text("PowerSupply", 30),
        text("Modem", 31),       text("Monitor", 32),   text("Printer", 33),
        text("Scanner", 34),     text("Network", 39),   text("InternetEquipment", 40),
        text("OS", 35),          text("Comments", 36),
    };
    // Any kind other than Customer gets the computer list.
    return kind == RecordKind::Customer ? customer : computer;
}

QString tableName(RecordKind kind)
{
    return kind == RecordKind::Customer ? QStringLiteral("Customers") : QStringLiteral("Computers");
}

QString keyField(RecordKind kind)
{
    return kind == RecordKind::Customer ? QStringLiteral("CustID") : QStringLiteral("MachineID");
}

// Example: a computer gives MachineID, CustID, MachineName, Processor and so on up to Comments.
// The key comes first, the owner second, then the bound fields in panel order.
QStringList tableFields(RecordKind kind)
{
    QStringList out{keyField(kind)};
    if (kind == RecordKind::Computer)
        out.append(QStringLiteral("CustID"));
    for (const BoundField& f : boundFields(kind))
        out.append(f.field);
    return out;
}

FieldReader fieldsFrom(const QHash<QString, QVariant>& values)
{
    // The hash is captured by copy, so the reader stays valid after the caller's hash is gone.
    return [values](const QString& field) { return values.value(field); };
}

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Only the space character is stripped. Example: "  a\tb " gives "a\tb". A text of spaces
    // alone gives "", because start meets end.
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

QString customerDisplayText(bool firmAddress, const QString& firmName, const QString& surname,
                            const QString& givenName, const QString& nickName)
{
    // A blank firm name falls through to the personal name. Example: firmAddress true and firmName
    // "  " give "Smith, Ann".
    if (firmAddress) {
        const QString firm = trimBlanks(firmName);
        if (!firm.isEmpty())
            return firm;
    }
    // Surname and given name are not trimmed. An empty given name still gives "Smith, ".
    QString out = surname + QStringLiteral(", ") + givenName;
    if (!nickName.isEmpty())
        out += QStringLiteral(" - ") + nickName;
    return out;
}

QString customerDisplayText(const FieldReader& field)
{
    // The null check makes a Null FirmAddress count as false.
    const QVariant firm = field(QStringLiteral("FirmAddress"));
    return customerDisplayText(
        !firm.isNull() && firm.toBool(), field(QStringLiteral("FirmName")).toString(),
        field(QStringLiteral("Surname")).toString(), field(QStringLiteral("GivenName")).toString(),
        field(QStringLiteral("NickName")).toString());
}

QString computerDisplayText(const QVariant& machineName)
{
    return machineName.toString();
}

QString displayText(RecordKind kind, const FieldReader& field)
{
    return kind == RecordKind::Customer ? customerDisplayText(field)
                                        : computerDisplayText(field(QStringLiteral("MachineName")));
}

const QList<RequiredField>& requiredFields(RecordKind kind)
{
    // Each entry is the Text1 box, the field and the message id. This order is the order of the
    // messages and decides which box gets the focus.
    static const QList<RequiredField> customer{
        {0, QStringLiteral("Surname"), 119}, {1, QStringLiteral("GivenName"), 120},
        {7, QStringLiteral("Street"), 121},  {8, QStringLiteral("City"), 122},
        {10, QStringLiteral("ZIP"), 123},    {11, QStringLiteral("Country"), 124},
    };
    static const QList<RequiredField> computer{{19, QStringLiteral("MachineName"), 125}};
    return kind == RecordKind::Customer ? customer : computer;
}

Validation validateRecord(RecordKind kind, const std::function<QString(int box)>& boxText)
{
    Validation v;
    // No missing field stops the loop. The first missing box becomes firstMissing, and each
    // message is appended with CR LF between messages. Example: with Street and ZIP empty,
    // firstMissing is 7 and the text is string 121, CR LF, string 123.
    for (const RequiredField& f : requiredFields(kind)) {
        if (!trimBlanks(boxText(f.box)).isEmpty())
            continue;
        if (v.firstMissing < 0)
            v.firstMissing = f.box;
        else
            v.text += crlf;
        v.text += LoadResStringEx(f.stringId);
    }
    return v;
}

Validation validateFields(RecordKind kind, const FieldReader& field)
{
    // Values are keyed by box so that validateRecord's box lambda can read them. A Null field's
    // toString gives "", so it counts as missing.
    QHash<int, QString> byBox;
    for (const RequiredField& f : requiredFields(kind))
        byBox.insert(f.box, field(f.field).toString());
    return validateRecord(kind, [&byBox](int box) { return byBox.value(box); });
}

QString saveQuestionText(const QString& missingText)
{
    // "%1" is replaced by the joined messages of the missing fields.
    return LoadResStringEx(126, {{QStringLiteral("%1"), missingText}});
}

QString notFoundText(const QString& entryText)
{
    return LoadResStringEx(118, {{QStringLiteral("%1"), entryText}});
}

QString deletedElsewhereText(const QString& entryText)
{
    return LoadResStringEx(1051, {{QStringLiteral("%1"), entryText}});
}

QString ownerDeletedElsewhereText(const QString& customerText)
{
    return LoadResStringEx(1070, {{QStringLiteral("%1"), customerText}});
}

QString goneElsewhereText(const QString& entryText)
{
    return LoadResStringEx(1071, {{QStringLiteral("%1"), entryText}});
}

} // namespace Records
