#pragma once

// The main window's rules that need no widgets: the names of this instance's saved
// queries, which commands are allowed in which state, and the stored forms of the
// window's settings.

#include <QList>
#include <QString>
#include <QStringList>

namespace MainRules {

/// The base names of the instance's saved queries, in the order they are made.
const QStringList& queryBaseNames();
/// The whole-table SQL of a base name ("QDCustomers" -> "SELECT * FROM Customers").
QString wholeTableSql(const QString& baseName);
/// The suffix an instance takes from the number of saved queries its connection
/// sees: the count divided by 3, rounded to the nearest whole number.
int queryDefSuffix(int queryCount);
/// "QDCustomers" and n -> "QDCustomers0".
QString instanceQueryName(const QString& baseName, int n);

/// What the enabling rules of the menus and the toolbar look at.
struct CommandState
{
    int tab = 1;                   ///< the tab selected in the tab strip: 1 to 3
    bool customerSelected = false; ///< the customer picker has a selection
    bool computerSelected = false;
    bool customerEntries = false; ///< the customer picker holds entries
    bool computerEntries = false;
    bool changed0 = false; ///< RecordChanged(0)
    bool changed1 = false;
    int serviceRows = 0;          ///< rows of the services list
    bool serviceSelected = false; ///< the services list has a selected row
    bool sorted = false;          ///< LVWSorted
    int currentFilter = -1;
};

/// Enabled state of the Database menu's entries (index 0 .. 12) and the Utilities
/// entries 0 and 1 (documents), and the Quick Filter "&Remove", Search and Quick
/// Filter entries.
struct DatabaseMenu
{
    bool add = true, edit = true, del = true, save = true;
    bool documents = true;
    bool search = true, quickFilter = true;
    bool remove = true;
    int checkedFilter = -1; ///< index of mnuQuickSearch carrying the check mark, -1 none
};
DatabaseMenu databaseMenu(const CommandState& s);

struct ViewMenu
{
    bool reportOptions = true, report = true, priceList = true;
};
ViewMenu viewMenu(const CommandState& s);

/// The "&Simboli" entry of the Help menu.
bool helpSymbols(const CommandState& s);

/// The context menu of the services list, by entry index (0 .. 12); separators true.
QList<bool> popupMenu(const CommandState& s);

struct ToolbarState
{
    bool newRecord = true, deleteRecord = true, saveRecord = true, viewReport = true;
};
ToolbarState toolbar(const CommandState& s);

/// The quick filter's drop-down keys in filter order (filter n has key n).
const QStringList& filterKeys();

/// Reads "left;top" (twips, the user's or "." decimal separator). False when there
/// is no ";" or a part is no number.
bool parseMainPosition(const QString& text, double& left, double& top);

} // namespace MainRules
