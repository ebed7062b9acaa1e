// Probe commands of the customer and computer records.

#include "tests/probe/Probe.h"

#include "records/core/Links.h"
#include "records/core/RecordSources.h"
#include "records/core/Records.h"
#include "shell/core/SettingsStore.h"

namespace {

using namespace Probe;
using namespace Records;

// Matching is exact and case-sensitive, so "Customer" is refused.
RecordKind kindOf(const QString& text)
{
    if (text == QLatin1String("customer"))
        return RecordKind::Customer;
    if (text == QLatin1String("computer"))
        return RecordKind::Computer;
    throw Error{QStringLiteral("expected customer or computer: %1").arg(text)};
}

// FIELD=VALUE arguments as the fields of a record; a field not given stays Null.
FieldReader recordFields(RecordKind kind, const QStringList& args)
{
    // Names are checked against the table's fields, also case-sensitively. FirmAddress is
    // converted to a flag and every other value is kept as text. A field given twice keeps its
    // later value, because QHash::insert replaces the earlier one.
    const QStringList fields = tableFields(kind);
    QHash<QString, QVariant> values;
    for (const auto& [name, value] : keyValues(args)) {
        if (!fields.contains(name))
            throw Error{QStringLiteral("%1 has no field %2").arg(tableName(kind), name)};
        if (name == QLatin1String("FirmAddress"))
            values.insert(name, toFlag(value, name));
        else
            values.insert(name, value);
    }
    return fieldsFrom(values);
}

QString validate(const QStringList& a)
{
    const RecordKind kind = kindOf(a.at(0));
    const Validation v = validateFields(kind, recordFields(kind, a.mid(1)));
    // "-1" means nothing is missing. Otherwise the line is the number of the first missing field
    // followed by the validation text, as in "3 " plus the text.
    if (v.complete())
        return QStringLiteral("-1");
    return oneLine(QString::number(v.firstMissing) + QLatin1Char(' ') + v.text);
}

QString openLink(const QStringList& a)
{
    // The kind word is matched exactly, like kindOf.
    LinkKind kind;
    if (a.at(0) == QLatin1String("web"))
        kind = LinkKind::Web;
    else if (a.at(0) == QLatin1String("mail"))
        kind = LinkKind::Mail;
    else
        throw Error{QStringLiteral("expected web or mail: %1").arg(a.at(0))};
    // Each outcome gives a different line: Open prints the address, Refuse prints the message
    // number, and Nothing prints an empty line.
    const LinkTarget t = linkTarget(kind, a.at(1));
    switch (t.outcome) {
    case LinkTarget::Outcome::Open:
        return t.address;
    case LinkTarget::Outcome::Refuse:
        return QString::number(t.messageId);
    case LinkTarget::Outcome::Nothing:
        break;
    }
    return {};
}

// The sort state is given as it would be stored (the list sorted by SORTFIELD in
// SORTORDER), or, without them, read from the settings store.
QString recordSourceForTab(const QStringList& a)
{
    // The command accepts 3 to 5 arguments, but 4 is refused below. With 5 arguments the list
    // counts as sorted and the field and order come from the arguments; with 3, all three values
    // are read from the settings.
    const int tab = toInt(a.at(0), QStringLiteral("TAB"));
    if (tab != 2 && tab != 3)
        throw Error{QStringLiteral("TAB must be 2 or 3: %1").arg(a.at(0))};
    const int suffix = toInt(a.at(1), QStringLiteral("SUFFIX"));
    const int key = toInt(a.at(2), QStringLiteral("KEY"));
    if (a.size() == 4)
        throw Error{QStringLiteral("SORTFIELD and SORTORDER come together")};
    const QString section = QStringLiteral("Settings");
    const QString sorted = a.size() > 3 ? QStringLiteral("True")
                                        : SettingsStore::read(section, QStringLiteral("LVWSorted"));
    const QString field =
        a.size() > 3 ? a.at(3) : SettingsStore::read(section, QStringLiteral("LVWSortField"));
    const QString order =
        a.size() > 3 ? a.at(4) : SettingsStore::read(section, QStringLiteral("LVWSortOrder"));
    QStringList rejected;
    const ServicesSort sort = SortStateFromSettings(sorted, field, order, &rejected);
    // Rejected settings are reported in the same "MSG" form the prompter uses. Each rejected value
    // sits on its own line, and oneLine writes the line breaks as literal \r\n. The record source
    // is still returned.
    if (!rejected.isEmpty())
        print(stderr, oneLine(QStringLiteral("MSG 1041 ") + rejected.join(QStringLiteral("\r\n"))));
    return recordSourceFor(tab, suffix, key, sort);
}

const Registrar commands{{
    {QStringLiteral("DisplayText"), QStringLiteral("customer|computer [FIELD=VALUE]..."), 1, -1,
     [](const QStringList& a) {
         const RecordKind kind = kindOf(a.at(0));
         return displayText(kind, recordFields(kind, a.mid(1)));
     }},
    {QStringLiteral("ValidateRecord"), QStringLiteral("customer|computer [FIELD=VALUE]..."), 1, -1,
     validate},
    {QStringLiteral("OpenLink"), QStringLiteral("web|mail TEXT"), 2, 2, openLink},
    {QStringLiteral("RecordSourceFor"), QStringLiteral("TAB SUFFIX KEY [SORTFIELD SORTORDER]"), 3,
     5, recordSourceForTab},
}};

} // namespace
