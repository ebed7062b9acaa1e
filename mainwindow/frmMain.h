#pragma once

#include "mainwindow/core/MainRules.h"
#include "widgets/WindowPlace.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class DataControl;
class DateBox;
class FiltersHost;
class QuickFilters;
struct ReportOptions;
class QAction;
class QCheckBox;
class QComboBox;
class RecordPicker;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;
class ServicesHost;
class ServicesList;
class frmDetails;

/// One image list: pictures of one size, added at the end under a key.
struct ImageList
{
    QSize size;
    QStringList keys;
    QList<QIcon> icons;
    void add(const QString& key, const QIcon& icon);
    QIcon icon(const QString& key) const;
    bool contains(const QString& key) const { return keys.contains(key); }
};

/// The main window: the customers, their computers and the services done on them, on
/// three tabs, with the menus, toolbar and status bar of the whole program. One
/// instance, created by the start-up (RunStartup).
///
/// Object names for tests: TabStrip1, Picture1_0..2, Text1_0..40, Text2_0..1,
/// Combo1_0..1, Command1_0..1, Check1, DTPicker1_0..2, Label1_n, ListView1, Toolbar1
/// (its actions carry the button keys: NewRecord, SaveRecord, ...; the ApplyFilter
/// entries FNP .. NFPDD), StatusBar1 (panels Text, Time, Filter), the menu actions
/// mnuDatabase_0.., mnuQuickSearch_n, mnuUtilities_n, mnuView_n, mnuHelp_n,
/// mnuPopup_n and the top entries mnuDDatabase, mnuVView, mnuHHelp, mnuPPopup.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    /// The sixteen options of the text report (saved by the window's settings).
    ReportOptions& reportOptions();

    /// The start-up continuation: builds the window's parts, opens the database, fills
    /// the lists and shows the window (and the tip of the day). After a fatal step the
    /// window is unloaded (unloaded() is true).
    void Display();
    /// Unloads the splash window; nothing when it is gone.
    void DistroySplashForm();

    bool AlwaysCreateBackupDB = false;
    qint16 DueDateDiff = 5;
    bool ShowMsgBoxFilterResults = true;
    qint16 DefaultGST = 0;

    /// Runs the unload (closing the database, saving the settings) and closes the
    /// window; the first call only.
    void Unload();
    bool unloaded() const { return m_unloaded; }

    // --- Used by the services list, the quick filters and the other windows.
    void UpdateToolbarButtons();
    void SetStatusText(const QString& Text, bool Remember = false);
    QString statusText() const;
    void FillCustomersCombo();
    void FillComputersCombo();
    /// 1: go on; 0: the person chose to correct the record of tab TabIndex.
    qint32 SaveRecord(int TabIndex);
    qint32 SaveRecordOnSelect(int Index);
    void EnterAddNewMode();
    void DeleteRecord(int RecordKind);
    void LockFields(int TabIndex, bool Lock);
    void OpenLink(const QString& Target, bool IsWeb);
    void UpdateComboItemText();

    // --- Database connection.
    bool OpenDatabase(QString& ErrText);
    bool ReopenDatabase(QString& ErrText);
    bool RepairAndCompactDatabase(QString& ErrText);
    bool CloseDatabase();

    // --- Services list (hosted component).
    bool CreateListViewColumns(QString& ErrText);
    void FillServicesListView(const QString& SelectKey);
    void LoadServiceTypes();
    void UpdateServiceButtons();
    void ShowServiceDetails(qint16 Mode);
    void DeleteSelectedService();
    void EditServicePriceList();
    void ShowPrintInvoice(qint32 OpenType);
    void UnsortServices();
    void ShowLegend();
    /// The hosted services list.
    ServicesList* servicesList() const;

    // --- Quick filters and the report (hosted component).
    bool QuickFilter(qint16 Index);
    void RemoveFilters();
    void RefreshData();
    void SetFilterPanel(qint32 Index, bool Remove);
    void CreateReport();
    void ShowReportOptions();
    /// The status bar's "Filter" panel, shown first with caption, or taken away.
    void showFilterPanel(const QString& caption);
    void removeFilterPanel();

    // --- Command handlers (menus by index, toolbar by key).
    void mnuDatabase_Click(int Index);
    void mnuQuickSearch_Click(int Index);
    void mnuUtilities_Click(int Index);
    void mnuView_Click(int Index);
    void mnuHelp_Click(int Index);
    void mnuPopup_Click(int Index);
    void Toolbar1_ButtonClick(const QString& Key);
    void Toolbar1_ButtonMenuClick(const QString& Key);
    void mnuDDatabase_Click();
    void mnuVView_Click();
    void mnuHHelp_Click();
    void mnuPPopup_Click();
    /// Shows the services list's context menu at a global position.
    void showServicesPopup(const QPoint& globalPos);

    // --- State that other windows and tests read.
    int currentTab() const { return CurrentTab; }
    /// The tab selected in the tab strip (1 to 3).
    int selectedTab() const;
    /// Selects a tab as the person would (the click handler runs).
    void selectTab(int tab);
    qint16 queryDefIndex() const { return QueryDefIndex; }
    bool recordChanged(int k) const { return RecordChanged[k]; }
    bool addNewMode() const { return AddNewMode; }
    int comboLastIndex(int k) const { return ComboLastIndex[k]; }
    int currentFilter() const;
    void setCurrentFilter(int f);
    bool lvwSorted() const { return LVWSorted; }
    QString lvwSortField() const { return LVWSortField; }
    QString lvwSortOrder() const { return LVWSortOrder; }
    void setSortState(bool sorted, const QString& field, const QString& order);
    QStringList serviceTypeNames() const { return ServiceTypeNames; }
    void setServiceTypeNames(const QStringList& names) { ServiceTypeNames = names; }
    DataControl* data(int k) const { return Data1[k]; }
    /// The full caption of a tab (the strip may show it shortened).
    QString tabCaption(int tab) const;
    void setTabCaption(int tab, const QString& caption);
    QTreeWidget* listView() const { return ListView1; }
    QWidget* text1(int i) const { return Text1[i]; }
    /// The text of box Text1(i).
    QString boxText(int i) const;
    void setBoxText(int i, const QString& text);
    QToolBar* toolbar() const { return Toolbar1; }
    QAction* toolbarButton(const QString& key) const;
    QAction* applyFilterEntry(const QString& key) const;
    const ImageList& imageList(int i) const { return ImageList1[i]; }
    bool tabImagesMissing() const { return TabImagesMissing; }
    QString tabImageKey(int tab) const;
    bool fillingControls() const { return FillingControls; }
    void setFillingControls(bool on) { FillingControls = on; }
    /// The statusbar panel keys, left to right.
    QStringList statusPanels() const;

    // --- Status bar mouse actions.
    void StatusBar1_PanelDblClick(const QString& key);
    void StatusBar1_Click();

    /// The picker of kind k: its entries, selection and keys.
    RecordPicker* picker(int k) const { return Combo1[k]; }
    /// The key (item data) of the picker's selected entry, or -1.
    qint64 selectedKey(int k) const;
    bool pickerHasEntries(int k) const;
    bool pickerHasSelection(int k) const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;

private:
    void Form_Initialize();
    void Form_Load();
    void Form_Unload();
    void LayoutForm();
    void buildPanels();
    void buildCustomerPanel(QWidget* p);
    void buildComputerPanel(QWidget* p);
    void buildServicesPanel(QWidget* p);
    void fitLabels(QWidget* panel);
    QLabel* addLabel(QWidget* panel, int index, const QString& caption, int x, int y);
    QWidget* addBox(QWidget* panel, int index, int x, int y, int w, int h = 0);

    // Start-up steps.
    void LoadToolbarImages(QString& ErrText);
    void LoadTabImages(QString& ErrText);
    void LoadColumnHeaderImages(QString& ErrText);
    bool CreateTabStrip(QString& ErrText);
    /// Shows the captions within the strip's width, long ones shortened.
    void fitTabCaptions();
    void CreateMenus(QString& ErrText);
    void CreateStatusBar(QString& ErrText);
    void CreateToolbar(QString& ErrText);
    void buildMenus();
    void LoadSettings();
    void SaveSettings();
    void CreateQueryDefs();
    /// One attempt of the open: the three bindings on the file; throws on failure.
    void openBindings();
    /// OpenDatabase; checkFirst: the start's check of the file runs before the
    /// bindings open it, so a file damaged meanwhile goes to the repair.
    bool openDatabase(QString& ErrText, bool checkFirst);
    void closeBindings();
    void reloadAfterOpen(const QString& failureHeading, bool bracketed, QString& ErrText, bool& ok);
    void Step_N(const QString& ErrText);
    void Step_F(const QString& ErrText);

    // Menus.
    void runShortcut(QAction* action, void (frmMain::*update)());
    void restartSequence();
    void optionsExchange();
    void unknownIndex(const QString& handler, int index);

    // Panels and drags.
    bool statusBarEvent(QObject* watched, QEvent* e);
    void Picture1_Paint(int Index);
    void Draw3DLine(int X, int Y, int Length, int Index);

    // Records.
    void TabStrip1_Click();
    void Combo1_Click(int Index);
    void Text2_Change(int Index);
    void Text1_Change(int Index);
    void Check1_Click();
    void Command1_Click(int Index);
    QString ValidateRecord(qint16& FirstMissing, int RecordKind) const;
    void ReplaceComboItem(int ComboIndex, const QString& Text, int ItemIndex);
    QString displayTextFromBoxes(int k) const;
    QString displayTextOfRow(int k) const;
    /// The sources of the computers and services bindings for the picked customer and
    /// computer, and for a given customer or computer (NoKey: none).
    QString computersQuery() const;
    QString servicesQuery() const;
    QString computersQueryOf(qint64 custKey) const;
    QString servicesQueryOf(qint64 machineKey) const;
    void refreshBinding(int k, const QString& source);
    /// Fills picker k with the rows of its binding's record source: read again by a
    /// query of their own, or, with fromBindingRows, taken from the rows the binding
    /// holds, which must have just been read (right after refreshBinding).
    void fillPicker(int k, bool fromBindingRows = false);
    /// Carries out SaveRecord or SaveRecordOnSelect for the record of tab.
    qint32 runSave(bool onSelect, int tab);
    /// false, after saying so and putting the focus there, when a date box of the
    /// customer holds a text that is no date: the record must not be saved yet.
    bool customerDatesRead();
    /// The key of the row the binding of kind k stands on (-1 when none).
    qint64 bindingKey(int k) const;
    /// Moving to tab to, from either side: the customer shown looked up, and up to that
    /// tab the computers binding and picker for the picked customer and the services
    /// for the picked computer read again (a customer or computer found deleted
    /// elsewhere is said once they are shown).
    void rebuildChain(int to);
    /// The display text of the record shown on the tab of kind k, as its picker entry
    /// names it (or its boxes, when it has none).
    QString shownRecordText(int k) const;
    /// The record shown on the tab of kind k was deleted at another workstation: says so
    /// once, drops what was typed into it and shows the records as they now are (the
    /// binding and its picker read again, the entry of wantedKey shown, or else the one
    /// that followed the lost record). A failure to read them is reported; the window
    /// stays usable. message, when given, is said in place of the usual text.
    void recordDeletedElsewhere(int k, int wantedKey = -1, const QString& message = QString());
    /// Shows the records of kind k as they now are, then says message once (nothing
    /// when it is empty): the binding and its picker read again, dropping what was
    /// typed, with the entry of wantedKey shown, or else the one that followed lostKey's
    /// entry (else the first row, as the fill shows it). A failure to read is reported.
    void showRecordsAsTheyAre(int k, int lostKey, int wantedKey, const QString& message);
    /// The key of the entry after key's in picker k (the first after the last one); -1
    /// when there is none.
    int followingEntry(int k, int key) const;
    /// Whether the record of kind k and key is no longer in the file; false when key is
    /// none or the file cannot tell (the engine's errors kept as they were).
    bool recordGone(int k, qint64 key);
    /// Reads binding k and its picker again, dropping what was typed, and shows the
    /// record of wantedKey, or else of followingKey, when it is listed (else the first
    /// row, as the fill shows it). A failure to read is reported.
    void readPickerAgain(int k, int wantedKey, int followingKey);
    /// Moves binding k to the listed record of key and shows its entry; nothing when
    /// key is not listed or already shown.
    void showListedRecord(int k, int key);
    /// The computers of the customer picked, read again (the record shown stays shown
    /// while it is listed; one deleted elsewhere gives way to its follower). Returns
    /// what is to be said of the one deleted elsewhere ("" when nothing).
    QString readComputersOfPicked();
    /// A new computer could not be written because its customer was deleted at another
    /// workstation: drops it, says so, and shows the customers and computers as they
    /// now are.
    void newComputerOwnerGone();
    /// Whether the customer shown is no longer in the file; false when none is shown or
    /// the file cannot tell (the engine's errors kept as they were).
    bool shownCustomerGone();
    /// Reads the computers of the customer shown again; a failure is said, never thrown.
    void readComputersAgain();

    // Fields shared by the window's parts.
    qint16 QueryDefIndex = 0;
    QStringList ServiceTypeNames;
    bool FillingControls = false;
    int CurrentTab = 1;
    bool TabImagesMissing = false;
    bool AddNewMode = false;
    bool RecordChanged[3] = {};
    int ComboLastIndex[2] = {};
    bool LVWSorted = false;
    QString LVWSortField = QStringLiteral("ServiceStarted");
    QString LVWSortOrder = QStringLiteral("ASC");

    bool m_activatedOnce = false;
    WindowPlace m_place; ///< MainPosition
    bool m_unloaded = false;
    bool m_openedOnce = false; ///< an open of this window succeeded
    bool m_lastOpenOk = false; ///< the last open or reopen succeeded
    QString m_defaultStatusText;
    QElapsedTimer m_t0;
    QStringList m_instanceQueries;

    // Controls.
    QWidget* m_central = nullptr;
    QWidget* TabStrip1 = nullptr;
    QTabBar* m_tabBar = nullptr;
    QString m_tabCaptions[3];
    QWidget* Picture1[3] = {};
    /// QLineEdit, or QPlainTextEdit for the notes and service boxes 18, 36, 37, 38.
    QWidget* Text1[41] = {};
    QLineEdit* Text2[2] = {};
    RecordPicker* Combo1[2] = {};
    QPushButton* Command1[2] = {};
    QCheckBox* Check1 = nullptr;
    DateBox* DTPicker1[3] = {};
    QLabel* Label1[43] = {};
    QLabel* m_lastLabel = nullptr;
    DataControl* Data1[3] = {};
    ImageList ImageList1[3];
    QLabel* Image1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QToolButton* m_applyFilterButton = nullptr;
    QMenu* m_applyFilterMenu = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* m_textPanel = nullptr;
    QLabel* m_timePanel = nullptr;
    QLabel* m_filterPanel = nullptr;
    bool m_statusBarBroken = false;
    bool m_skipRelease = false; ///< the release that ends a double click
    bool m_toolbarBroken = false;

    QMenu* mnuDDatabase = nullptr;
    QMenu* mnuVView = nullptr;
    QMenu* mnuHHelp = nullptr;
    QMenu* mnuPPopup = nullptr;
    QMenu* m_quickSearchMenu = nullptr;
    QMenu* m_utilitiesMenu = nullptr;
    QList<QAction*> mnuDatabase;
    QList<QAction*> mnuQuickSearch;
    QList<QAction*> mnuUtilities;
    QList<QAction*> mnuView;
    QList<QAction*> mnuHelp;
    QList<QAction*> mnuPopup;
    QHash<QString, QAction*> m_buttons;
    QHash<QString, QAction*> m_filterEntries;

    friend class MainServicesHost;
    void createServicesList();
    /// A new service could not be written because the computer shown was deleted at
    /// another workstation (itself or with its customer): says so once, naming the
    /// computer, and shows the customers, computers and services as they now are.
    void serviceComputerGone();
    std::unique_ptr<ServicesHost> m_servicesHost;
    ServicesList* m_services = nullptr;
    friend class MainFiltersHost;
    void createQuickFilters();
    /// Saves the shown record before the bindings are read again or closed, and writes
    /// what the customer and computer bindings still hold (a changed date) as a move
    /// would; false when the person chose to correct the record or a write failed.
    bool settleShownRecord();
    /// Writes the changes the customer and computer bindings hold that the save rules
    /// did not see, as a move writes them; false when a write failed, which is reported
    /// (string 1044) and leaves the change pending.
    bool writePendingChanges();
    std::unique_ptr<FiltersHost> m_filtersHost;
    QuickFilters* m_filters = nullptr;
    QPointer<frmDetails> DetailsForm;
};
