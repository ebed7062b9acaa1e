// The main window's menus, their enabling, and the dispatch of every menu, context
// menu and toolbar command.

#include "mainwindow/frmMain.h"

#include "data/Database.h"
#include "services/ServicesList.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"
#include "shell/frmOptions.h"
#include "shell/frmSplash.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>

namespace {

/// Menu entries carry their string number until CreateMenus loads the texts.
QList<QAction*> makeEntries(QMenu* menu, const QString& name, int firstString, int count,
                            QObject* owner)
{
    // Each entry i gets the decimal text firstString + i and the object name name_i, and is owned
    // by owner. A null menu still yields the actions without adding them anywhere. Example:
    // firstString 501 and count 13 give the texts 501 to 513.
    QList<QAction*> entries;
    for (int i = 0; i < count; ++i) {
        auto* a = new QAction(QString::number(firstString + i), owner);
        a->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        if (menu)
            menu->addAction(a);
        entries << a;
    }
    return entries;
}

} // namespace

// Each menu's title is its string number (500, 600, 700, 800) until CreateMenus replaces it. The
// popup is not added to the bar; it is shown only through showServicesPopup.
void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    mnuDDatabase = new QMenu(QStringLiteral("500"), this);
    mnuDDatabase->setObjectName(QStringLiteral("mnuDDatabase"));
    mnuVView = new QMenu(QStringLiteral("600"), this);
    mnuVView->setObjectName(QStringLiteral("mnuVView"));
    mnuHHelp = new QMenu(QStringLiteral("700"), this);
    mnuHHelp->setObjectName(QStringLiteral("mnuHHelp"));
    mnuPPopup = new QMenu(QStringLiteral("800"), this);
    mnuPPopup->setObjectName(QStringLiteral("mnuPPopup"));
    bar->addMenu(mnuDDatabase);
    bar->addMenu(mnuVView);
    bar->addMenu(mnuHHelp);

    // The click handlers switch on these list positions, so inserting or reordering entries shifts
    // every index they test. Entries 8 and 10 carry the quick-search and utilities submenus, whose
    // entries take the numbers 521 to 527 and 548 to 552.
    mnuDatabase = makeEntries(mnuDDatabase, QStringLiteral("mnuDatabase"), 501, 13, this);
    m_quickSearchMenu = new QMenu(this);
    m_quickSearchMenu->setObjectName(QStringLiteral("mnuQuickSearchMenu"));
    m_utilitiesMenu = new QMenu(this);
    m_utilitiesMenu->setObjectName(QStringLiteral("mnuUtilitiesMenu"));
    mnuDatabase[8]->setMenu(m_quickSearchMenu);
    mnuDatabase[10]->setMenu(m_utilitiesMenu);
    mnuQuickSearch = makeEntries(m_quickSearchMenu, QStringLiteral("mnuQuickSearch"), 521, 7, this);
    mnuUtilities = makeEntries(m_utilitiesMenu, QStringLiteral("mnuUtilities"), 548, 5, this);
    mnuView = makeEntries(mnuVView, QStringLiteral("mnuView"), 601, 11, this);
    mnuHelp = makeEntries(mnuHHelp, QStringLiteral("mnuHelp"), 701, 6, this);
    mnuPopup = makeEntries(mnuPPopup, QStringLiteral("mnuPopup"), 801, 13, this);
    mnuPPopup->setDefaultAction(mnuPopup[2]);
    // The toolbar and status bar entries start checked; mnuVView_Click resets both marks from the
    // bars' real visibility each time the menu opens.
    for (int i : {0, 1}) {
        mnuView[i]->setCheckable(true);
        mnuView[i]->setChecked(true);
    }
    // Entries 2 to 6 are the five filters; mnuDDatabase_Click clears them all and then checks at
    // most one.
    for (int i = 2; i < 7; ++i)
        mnuQuickSearch[i]->setCheckable(true);

    // Each action is bound to its own position i, captured by value, so a handler receives the
    // same index as the entry's place in its list.
    auto wire = [this](const QList<QAction*>& entries, void (frmMain::*handler)(int)) {
        for (int i = 0; i < entries.size(); ++i)
            connect(entries[i], &QAction::triggered, this,
                    [this, handler, i] { (this->*handler)(i); });
    };
    wire(mnuDatabase, &frmMain::mnuDatabase_Click);
    wire(mnuQuickSearch, &frmMain::mnuQuickSearch_Click);
    wire(mnuUtilities, &frmMain::mnuUtilities_Click);
    wire(mnuView, &frmMain::mnuView_Click);
    wire(mnuHelp, &frmMain::mnuHelp_Click);
    wire(mnuPopup, &frmMain::mnuPopup_Click);
    // aboutToShow runs the enabling rules just before each bar menu opens, so the entries reflect
    // the window's state at that moment.
    connect(mnuDDatabase, &QMenu::aboutToShow, this, &frmMain::mnuDDatabase_Click);
    connect(mnuVView, &QMenu::aboutToShow, this, &frmMain::mnuVView_Click);
    connect(mnuHHelp, &QMenu::aboutToShow, this, &frmMain::mnuHHelp_Click);

    // Shortcut keys: the enabling rules of their menu are applied first, so a key
    // never runs a command that the menu would not offer now.
    struct Key
    {
        QAction* action;
        QKeySequence keys;
        void (frmMain::*update)();
    };
    const QList<Key> keys{
        {mnuDatabase[0], QKeySequence(Qt::CTRL | Qt::Key_N), &frmMain::mnuDDatabase_Click},
        {mnuDatabase[1], QKeySequence(Qt::Key_F4), &frmMain::mnuDDatabase_Click},
        {mnuDatabase[5], QKeySequence(Qt::CTRL | Qt::Key_S), &frmMain::mnuDDatabase_Click},
        {mnuDatabase[12], QKeySequence(Qt::CTRL | Qt::Key_Q), &frmMain::mnuDDatabase_Click},
        {mnuView[10], QKeySequence(Qt::Key_F5), &frmMain::mnuVView_Click}};
    // The keys are QShortcut objects owned by the window, not shortcuts on the actions. Their text
    // is stored as the "shortcutText" property for CreateMenus to append, so buildMenus must run
    // before CreateMenus.
    for (const Key& k : keys) {
        auto* sc = new QShortcut(k.keys, this);
        sc->setObjectName(k.action->objectName() + QStringLiteral("_Shortcut"));
        connect(sc, &QShortcut::activated, this,
                [this, a = k.action, u = k.update] { runShortcut(a, u); });
        k.action->setProperty("shortcutText", k.keys.toString(QKeySequence::NativeText));
    }
}

// After the window is unloaded, a key does nothing. Otherwise the menu's rules run first and the
// action fires only if they left it enabled. Example: Ctrl+S with no changed record leaves save
// disabled, so nothing is saved.
void frmMain::runShortcut(QAction* action, void (frmMain::*update)())
{
    if (m_unloaded)
        return;
    (this->*update)();
    if (action->isEnabled())
        action->trigger();
}

void frmMain::CreateMenus(QString& ErrText)
{
    ErrText.clear();
    // Only the most recent failure is kept; an earlier one is overwritten by the next, and loading
    // carries on over all entries.
    QString lastFailure;
    auto load = [&](QAction* a) {
        bool ok = false;
        // The part before any tab must still be the string number. A text that CreateMenus has
        // already loaded, and that is not a number, fails here as a type mismatch.
        const int id = a->text().section(QLatin1Char('\t'), 0, 0).toInt(&ok);
        if (!ok) {
            lastFailure = QStringLiteral("[13] Type mismatch");
            return;
        }
        try {
            QString text = LoadResStringEx(id);
            // The string "-" turns the entry into a separator instead of a command.
            if (text == QLatin1String("-")) {
                // A separator keeps no text: styles draw a separator's text as a
                // section heading.
                a->setText(QString());
                a->setSeparator(true);
                return;
            }
            // The key text goes after a tab, which Qt menus draw in the right-hand shortcut
            // column.
            const QString sc = a->property("shortcutText").toString();
            if (!sc.isEmpty())
                text += QLatin1Char('\t') + sc;
            a->setText(text);
        } catch (const MissingStringError& e) {
            lastFailure =
                QStringLiteral("[326] Resource with identifier '%1' not found").arg(e.id());
        }
    };
    auto loadAll = [&](const QList<QAction*>& list) {
        for (QAction* a : list)
            load(a);
    };
    load(mnuDDatabase->menuAction());
    loadAll(mnuDatabase);
    load(mnuVView->menuAction());
    loadAll(mnuView);
    load(mnuHHelp->menuAction());
    loadAll(mnuHelp);
    loadAll(mnuQuickSearch);
    loadAll(mnuUtilities);
    load(mnuPPopup->menuAction());
    loadAll(mnuPopup);
    // On any failure the three bar menus are hidden while the popup keeps its entries. ErrText
    // becomes string 160, a line break and the last failure.
    if (!lastFailure.isEmpty()) {
        mnuDDatabase->menuAction()->setVisible(false);
        mnuVView->menuAction()->setVisible(false);
        mnuHHelp->menuAction()->setVisible(false);
        ErrText = LoadResStringEx(160) + QStringLiteral("\r\n") + lastFailure;
    }
}

namespace {

// Takes a snapshot of the window's state for the MainRules functions; picker 0 holds the customers
// and picker 1 the computers.
MainRules::CommandState stateOf(const frmMain& w)
{
    MainRules::CommandState s;
    s.tab = w.selectedTab();
    s.customerSelected = w.pickerHasSelection(0);
    s.computerSelected = w.pickerHasSelection(1);
    s.customerEntries = w.pickerHasEntries(0);
    s.computerEntries = w.pickerHasEntries(1);
    s.changed0 = w.recordChanged(0);
    s.changed1 = w.recordChanged(1);
    s.serviceRows = w.listView()->topLevelItemCount();
    s.serviceSelected = w.listView()->currentItem() != nullptr;
    s.sorted = w.lvwSorted();
    s.currentFilter = w.currentFilter();
    return s;
}

} // namespace

void frmMain::mnuDDatabase_Click()
{
    const MainRules::DatabaseMenu m = MainRules::databaseMenu(stateOf(*this));
    mnuDatabase[0]->setEnabled(m.add);
    mnuDatabase[1]->setEnabled(m.edit);
    mnuDatabase[3]->setEnabled(m.del);
    mnuDatabase[5]->setEnabled(m.save);
    mnuUtilities[0]->setEnabled(m.documents);
    mnuUtilities[1]->setEnabled(m.documents);
    // Every filter mark is cleared first, so the one named by checkedFilter is the only one
    // checked. A value outside 2 to the list's end, such as -1, leaves none checked.
    for (int i = 2; i < mnuQuickSearch.size(); ++i)
        mnuQuickSearch[i]->setChecked(false);
    mnuQuickSearch[0]->setEnabled(m.remove);
    if (m.checkedFilter >= 2 && m.checkedFilter < mnuQuickSearch.size())
        mnuQuickSearch[m.checkedFilter]->setChecked(true);
    mnuDatabase[7]->setEnabled(m.search);
    mnuDatabase[8]->setEnabled(m.quickFilter);
}

void frmMain::mnuVView_Click()
{
    // The marks are taken from the bars themselves, not from the actions' own checked state.
    mnuView[0]->setChecked(!Toolbar1->isHidden());
    mnuView[1]->setChecked(!StatusBar1->isHidden());
    const MainRules::ViewMenu v = MainRules::viewMenu(stateOf(*this));
    mnuView[3]->setEnabled(v.reportOptions);
    mnuView[4]->setEnabled(v.report);
    mnuView[6]->setEnabled(v.priceList);
}

void frmMain::mnuHHelp_Click()
{
    mnuHelp[3]->setEnabled(MainRules::helpSymbols(stateOf(*this)));
}

void frmMain::mnuPPopup_Click()
{
    // Flags match entries by position. Separators are skipped, and entries beyond the shorter of
    // the two lists keep their current state.
    const QList<bool> enabled = MainRules::popupMenu(stateOf(*this));
    for (int i = 0; i < mnuPopup.size() && i < enabled.size(); ++i)
        if (!mnuPopup[i]->isSeparator())
            mnuPopup[i]->setEnabled(enabled[i]);
}

void frmMain::showServicesPopup(const QPoint& globalPos)
{
    // Enabling is recomputed immediately before the popup appears, in the same way as for the bar
    // menus.
    mnuPPopup_Click();
    Prompter::instance().popupMenu(mnuPPopup, globalPos);
}

// Any index that a click handler does not list ends here with a message naming the handler and the
// index.
void frmMain::unknownIndex(const QString& handler, int index)
{
    msgBox(QStringLiteral("Unknown index: %1(%2)").arg(handler).arg(index), MsgIcon::Exclamation,
           MsgButtons::Ok);
}

void frmMain::mnuDatabase_Click(int Index)
{
    // DeleteRecord receives the tab number minus one, while SaveRecord receives it unchanged; the
    // toolbar passes the same values.
    const int T = selectedTab();
    switch (Index) {
    case 0:
        EnterAddNewMode();
        break;
    case 1:
        ShowServiceDetails(1);
        break;
    case 3:
        DeleteRecord(T - 1);
        break;
    case 5:
        SaveRecord(T);
        break;
    case 7:
        msgBox(LoadResStringEx(166), MsgIcon::Information, MsgButtons::Ok);
        break;
    // These two entries only open their submenus, so triggering them does nothing.
    case 8:
    case 10:
        break;
    case 12:
        close();
        break;
    default:
        unknownIndex(QStringLiteral("mnuDatabase_Click"), Index);
    }
}

void frmMain::mnuQuickSearch_Click(int Index)
{
    // Index 0 removes all filters. Indexes 2 to 6 apply filter Index - 2; anything else is
    // reported as unknown.
    if (Index == 0) {
        RemoveFilters();
        return;
    }
    if (Index < 2 || Index > 6) {
        unknownIndex(QStringLiteral("mnuQuickSearch_Click"), Index);
        return;
    }
    // When QuickFilter returns false, the toolbar is left as it was.
    if (!QuickFilter(qint16(Index - 2)))
        return;
    if (QAction* a = toolbarButton(QStringLiteral("RemoveFilter")))
        a->setEnabled(true);
    // Every apply entry is enabled, then the one just applied is disabled. Example: Index 4
    // applies filter 2 and disables the entry for filterKeys()[2].
    for (const QString& key : MainRules::filterKeys())
        if (QAction* a = applyFilterEntry(key))
            a->setEnabled(true);
    if (QAction* a = applyFilterEntry(MainRules::filterKeys().at(Index - 2)))
        a->setEnabled(false);
}

void frmMain::restartSequence()
{
    // A failure with an empty ErrText, as when ReopenDatabase stops at settleShownRecord, passes
    // silently and the application keeps running. Only a failure with a message unloads it.
    QString ErrText;
    if (!ReopenDatabase(ErrText) && !ErrText.isEmpty()) {
        msgBox(QStringLiteral("Restarting database has failed.\r\n\r\n") + ErrText +
                   QStringLiteral("\r\n\r\nAplication will terminate."),
               MsgIcon::Critical, MsgButtons::Ok);
        Unload();
    }
}

void frmMain::mnuUtilities_Click(int Index)
{
    switch (Index) {
    // Index 0 calls ShowPrintInvoice(1) and index 1 calls ShowPrintInvoice(0), the same pair the
    // toolbar's Invoice and Quotation buttons use.
    case 0:
        ShowPrintInvoice(1);
        break;
    case 1:
        ShowPrintInvoice(0);
        break;
    case 3:
        restartSequence();
        break;
    case 4: {
        QString ErrText;
        // Success, or a refusal with no text, returns without any message or restart.
        if (RepairAndCompactDatabase(ErrText) || ErrText.isEmpty())
            return;
        // Refused for another instance or program on line: the multi-user message. Any
        // other failure in the repair's own words: the rows it lost and the name of the
        // kept original, or why it could not run (whether others are on line cannot be
        // told, say).
        QString untold;
        // A non-empty untold means the connection count could not be determined. othersOnLine is
        // then false whatever the error text says, and the repair's own words are shown.
        const bool othersNow = Database::othersConnectedTo(databasePath(), &untold);
        const bool othersOnLine =
            untold.isEmpty() &&
            (ErrText.contains(QStringLiteral("[%1] ").arg(DbErrorNumber::InUse)) ||
             ErrText.contains(QStringLiteral("[%1] ").arg(DbErrorNumber::OpenedExclusively)) ||
             ErrText.contains(LoadResStringEx(1006)) ||
             ErrText.contains(Upkeep::repairRefusedForOthers()) || othersNow);
        if (othersOnLine)
            msgBox(QStringLiteral(
                       "Database is opened in multiuser environment and at least one user is "
                       "on line thus it is impossible to compact database. Application will "
                       "try to restart the database."),
                   MsgIcon::Exclamation, MsgButtons::Ok);
        else
            msgBox(ErrText +
                       QStringLiteral("\r\n\r\nApplication will try to restart the database."),
                   MsgIcon::Exclamation, MsgButtons::Ok);
        // After either message the database is reopened, and a failed reopen unloads the
        // application.
        restartSequence();
        break;
    }
    default:
        unknownIndex(QStringLiteral("mnuUtilities_Click"), Index);
    }
}

void frmMain::optionsExchange()
{
    // The currency flags are saved before the dialog runs so that any change to them afterwards
    // can trigger a data refresh. Only the four listed settings are copied back, and a cancelled
    // dialog keeps them all.
    const bool dinars = CeneDinarske;
    const float rate = KursKupovni;
    frmOptions dlg(this);
    dlg.setAlwaysCreateBackupDB(AlwaysCreateBackupDB);
    dlg.setDueDateDiff(DueDateDiff);
    dlg.setShowFilterStatistics(ShowMsgBoxFilterResults);
    dlg.setDefaultGST(DefaultGST);
    dlg.Display();
    if (!dlg.Cancelled()) {
        AlwaysCreateBackupDB = dlg.AlwaysCreateBackupDB();
        DueDateDiff = dlg.DueDateDiff();
        ShowMsgBoxFilterResults = dlg.ShowFilterStatistics();
        DefaultGST = dlg.DefaultGST();
        if (CeneDinarske != dinars || KursKupovni != rate)
            RefreshData();
    }
}

void frmMain::mnuView_Click(int Index)
{
    // Any exception thrown by these commands is swallowed without a message.
    try {
        switch (Index) {
        case 0:
        case 1: {
            // The bar's own state decides: a checkable entry has already flipped its
            // check mark when it is chosen, and a hidden bar may not have its mark yet.
            QWidget* bar = Index == 0 ? static_cast<QWidget*>(Toolbar1) : StatusBar1;
            // The entry toggles the bar: a hidden bar is shown and a visible one hidden, and its
            // mark is set to match.
            const bool show = bar->isHidden();
            bar->setVisible(show);
            mnuView[Index]->setChecked(show);
            // The form is laid out again because the bar's visibility changed the space left for
            // the other controls.
            LayoutForm();
            break;
        }
        case 3:
            ShowReportOptions();
            break;
        case 4:
            CreateReport();
            break;
        case 6:
            EditServicePriceList();
            break;
        case 8:
            optionsExchange();
            break;
        case 10:
            RefreshData();
            break;
        default:
            unknownIndex(QStringLiteral("mnuView_Click"), Index);
        }
    } catch (...) {
    }
}

void frmMain::mnuHelp_Click(int Index)
{
    try {
        switch (Index) {
        case 0:
            // Help opens only when FindHelpFile succeeds; otherwise nothing happens.
            if (FindHelpFile())
                Prompter::instance().showHelp(HelpFilePath, HelpCommand::Contents);
            break;
        case 1:
            if (FindHelpFile())
                Prompter::instance().showHelp(HelpFilePath, HelpCommand::PartialKey);
            break;
        case 3:
            ShowLegend();
            break;
        case 5:
            // The about box is shown, then the splash form is destroyed.
            frmSplash::ShowAbout(this);
            DistroySplashForm();
            break;
        default:
            unknownIndex(QStringLiteral("mnuHelp_Click"), Index);
        }
    } catch (...) {
    }
}

void frmMain::mnuPopup_Click(int Index)
{
    // The popup index is passed unchanged to the services object, which handles its entries.
    m_services->mnuPopup_Click(Index);
}

void frmMain::Toolbar1_ButtonClick(const QString& Key)
{
    // The toolbar keys lead to the same actions as the Database, View, Utilities and Help entries.
    const int T = selectedTab();
    if (Key == QLatin1String("NewRecord"))
        EnterAddNewMode();
    else if (Key == QLatin1String("EditRecord"))
        ShowServiceDetails(1);
    else if (Key == QLatin1String("DeleteRecord"))
        DeleteRecord(T - 1);
    else if (Key == QLatin1String("SaveRecord"))
        SaveRecord(T);
    else if (Key == QLatin1String("ApplyFilter"))
        msgBox(QStringLiteral("Press a little down arrow on the very righ of this button to select "
                              "a filter to apply."),
               MsgIcon::Information, MsgButtons::Ok);
    else if (Key == QLatin1String("RemoveFilter")) {
        // The button is disabled first and stays disabled if no filter is in force.
        QAction* button = toolbarButton(QStringLiteral("RemoveFilter"));
        if (button)
            button->setEnabled(false);
        if (currentFilter() != -1) {
            RemoveFilters();
            // The person went back to a changed record, or its save failed: the filter
            // is still in force, and so is the way to remove it.
            if (button && currentFilter() != -1)
                button->setEnabled(true);
        }
    } else if (Key == QLatin1String("Refresh"))
        RefreshData();
    else if (Key == QLatin1String("ViewReport"))
        CreateReport();
    else if (Key == QLatin1String("PriceList"))
        EditServicePriceList();
    else if (Key == QLatin1String("Invoice"))
        ShowPrintInvoice(1);
    else if (Key == QLatin1String("Quotation"))
        ShowPrintInvoice(0);
    else if (Key == QLatin1String("Help"))
        mnuHelp_Click(0);
}

void frmMain::Toolbar1_ButtonMenuClick(const QString& Key)
{
    // A dropdown key is turned into its position in filterKeys plus two, the quick-search index.
    // Unknown keys are ignored. Example: the key at position 1 calls mnuQuickSearch_Click(3),
    // which applies filter 1.
    const qsizetype n = MainRules::filterKeys().indexOf(Key);
    if (n >= 0)
        mnuQuickSearch_Click(int(n) + 2);
}

void frmMain::UpdateToolbarButtons()
{
    // Only these four buttons follow the rules here; every other button keeps its current state.
    const MainRules::ToolbarState t = MainRules::toolbar(stateOf(*this));
    auto set = [this](const char* key, bool on) {
        if (QAction* a = toolbarButton(QString::fromLatin1(key)))
            a->setEnabled(on);
    };
    set("NewRecord", t.newRecord);
    set("DeleteRecord", t.deleteRecord);
    set("SaveRecord", t.saveRecord);
    set("ViewReport", t.viewReport);
}
