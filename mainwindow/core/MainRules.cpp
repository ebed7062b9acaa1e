/*
 * Turns a snapshot of the main window's state into enabled flags for its menus, toolbar and the
 * services context menu, and names this instance's saved queries. Callers fill a CommandState,
 * call one rule and apply its result, so no function touches a widget; the only shared data are
 * two constant lists built on first use.
 */
#include "mainwindow/core/MainRules.h"

#include "shell/core/Formats.h"
#include "shell/core/SettingsStore.h"

#include <QtMath>

namespace MainRules {

const QStringList& queryBaseNames()
{
    static const QStringList names{QStringLiteral("QDCustomers"), QStringLiteral("QDComputers"),
                                   QStringLiteral("QDServices")};
    return names;
}

QString wholeTableSql(const QString& baseName)
{
    // Drops the two-letter prefix: "QDServices" gives "SELECT * FROM Services".
    return QStringLiteral("SELECT * FROM ") + baseName.mid(2);
}

int queryDefSuffix(int queryCount)
{
    // 7 queries give 2.33, so 2; 8 give 2.67, so 3.
    return qRound(queryCount / 3.0);
}

QString instanceQueryName(const QString& baseName, int n)
{
    return baseName + QString::number(n);
}

DatabaseMenu databaseMenu(const CommandState& s)
{
    DatabaseMenu m;
    const bool rows = s.serviceRows > 0;
    // Tabs 1 and 2 follow the customer and computer pickers; any other value takes the services
    // rules, where Edit needs rows and a selected computer and Save stays off.
    switch (s.tab) {
    case 1:
        m.add = true;
        m.edit = false;
        m.del = s.customerSelected;
        m.save = s.changed0;
        m.documents = false;
        break;
    case 2:
        m.add = s.customerSelected;
        m.edit = false;
        m.del = s.computerSelected;
        m.save = s.changed1;
        m.documents = false;
        break;
    default:
        m.add = s.computerSelected;
        m.edit = rows && s.computerSelected;
        m.del = rows;
        m.save = false;
        m.documents = rows;
        break;
    }
    m.remove = s.currentFilter != -1;
    // Menu entries sit two above the filter numbers: filter 0 checks entry 2; -1 checks none and
    // disables Remove.
    m.checkedFilter = s.currentFilter != -1 ? s.currentFilter + 2 : -1;
    m.search = s.customerSelected;
    m.quickFilter = s.customerSelected;
    return m;
}

ViewMenu viewMenu(const CommandState& s)
{
    ViewMenu v;
    v.reportOptions = s.customerSelected;
    v.report = s.customerSelected;
    v.priceList = s.tab == 3 && s.serviceSelected;
    return v;
}

bool helpSymbols(const CommandState& s)
{
    return s.tab == 3;
}

QList<bool> popupMenu(const CommandState& s)
{
    const bool r = s.serviceRows > 0;
    const bool c = s.computerSelected;
    // Entries 1, 4, 6, 8 and 11 are always on; entry 2 needs rows and a selected computer, entry
    // 12 rows in a sorted list.
    return {r, true, c && r, c, true, r, true, r, true, r, r, true, s.sorted && r};
}

ToolbarState toolbar(const CommandState& s)
{
    ToolbarState t;
    switch (s.tab) {
    case 1:
        t.newRecord = true;
        t.deleteRecord = s.customerEntries;
        t.saveRecord = s.changed0;
        break;
    case 2:
        t.newRecord = s.customerEntries;
        t.deleteRecord = s.computerEntries;
        t.saveRecord = s.changed1;
        break;
    default:
        t.newRecord = s.computerEntries;
        t.deleteRecord = s.serviceRows > 0;
        t.saveRecord = false;
        break;
    }
    t.viewReport = s.customerEntries;
    return t;
}

const QStringList& filterKeys()
{
    static const QStringList keys{QStringLiteral("FNP"), QStringLiteral("NFNP"),
                                  QStringLiteral("NFP"), QStringLiteral("NFNPDD"),
                                  QStringLiteral("NFPDD")};
    return keys;
}

bool parseMainPosition(const QString& text, double& left, double& top)
{
    // Splits at the first ';'; on failure left and top are left untouched. "1440;720" gives 1440
    // and 720.
    const qsizetype at = text.indexOf(QLatin1Char(';'));
    if (at < 0)
        return false;
    double l = 0, t = 0;
    if (!Formats::parseNumber(text.left(at).trimmed(), l) ||
        !Formats::parseNumber(text.mid(at + 1).trimmed(), t))
        return false;
    left = l;
    top = t;
    return true;
}

} // namespace MainRules
