// The main window's object and lifecycle: its controls, the start-up continuation
// Display, the layout, the unload, the etched lines of the panels and the refusal of
// drops.

#include "mainwindow/frmMain.h"

#include "reports/FiltersHost.h"
#include "reports/QuickFilters.h"
#include "services/ServicesHost.h"
#include "services/ServicesList.h"
#include "services/frmDetails.h"
#include "shell/core/Clock.h"
#include "shell/core/Prompter.h"
#include "shell/core/Twips.h"
#include "shell/core/modMain.h"
#include "shell/frmSplash.h"
#include "shell/frmTip.h"
#include "shell/modMain_ui.h"
#include "widgets/DataControl.h"
#include "widgets/DateBox.h"
#include "widgets/EditAids.h"
#include "widgets/HelpKey.h"
#include "widgets/RecordPicker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>

namespace {

// Layout constants below are in twips; this turns them into pixels for widget geometry.
int px(double twips)
{
    return Twips::toPixels(twips);
}

} // namespace

// Keys and icons are parallel lists sharing one index; a duplicate key or a null icon throws
// before either list grows, so they never fall out of step.
void ImageList::add(const QString& key, const QIcon& icon)
{
    if (keys.contains(key))
        throw std::runtime_error("Key is not unique in collection");
    if (icon.isNull())
        throw std::runtime_error("Picture not found in the resources");
    keys << key;
    icons << icon;
}

QIcon ImageList::icon(const QString& key) const
{
    const qsizetype i = keys.indexOf(key);
    // An unknown key gives a null icon rather than throwing.
    return i < 0 ? QIcon() : icons[i];
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // Defaults are set before any control is built; the data are opened later, by Display.
    Form_Initialize();
    Form_Load();
}

frmMain::~frmMain()
{
    // Unload or closeEvent may already have run Form_Unload; m_unloaded keeps it to a single run.
    if (!m_unloaded)
        Form_Unload();
}

void frmMain::Form_Initialize()
{
    DueDateDiff = 5;
    DefaultGST = 0;
    ShowMsgBoxFilterResults = true;
    FillingControls = false;
    CurrentTab = 1;
    TabImagesMissing = false;
    LVWSorted = false;
    LVWSortOrder = QStringLiteral("ASC");
    LVWSortField = QStringLiteral("ServiceStarted");
    AddNewMode = false;
    for (bool& c : RecordChanged)
        c = false;
    for (int& i : ComboLastIndex)
        i = 0;
}

QLabel* frmMain::addLabel(QWidget* panel, int index, const QString& caption, int x, int y)
{
    auto* l = new QLabel(caption, panel);
    l->setObjectName(QStringLiteral("Label1_%1").arg(index));
    // The 3-pixel drop lines the caption up with a 22-pixel box beside it; m_lastLabel lets the
    // next addBox make this label its buddy.
    l->setGeometry(x, y + 3, 94, 18);
    Label1[index] = l;
    m_lastLabel = l;
    return l;
}

QWidget* frmMain::addBox(QWidget* panel, int index, int x, int y, int w, int h)
{
    QWidget* box;
    if (h > 0) {
        auto* e = new QPlainTextEdit(panel);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setTabChangesFocus(true);
        box = e;
        connect(e, &QPlainTextEdit::textChanged, this, [this, index] { Text1_Change(index); });
    } else {
        auto* e = new QLineEdit(panel);
        box = e;
        h = 22;
        connect(e, &QLineEdit::textChanged, this, [this, index] { Text1_Change(index); });
    }
    box->setObjectName(QStringLiteral("Text1_%1").arg(index));
    // The label's access key moves the focus to its box.
    if (m_lastLabel && !m_lastLabel->buddy() && m_lastLabel->parentWidget() == panel)
        m_lastLabel->setBuddy(box);
    box->setGeometry(x, y, w, h);
    EditAids::recordField(box);
    Text1[index] = box;
    return box;
}

QString frmMain::boxText(int i) const
{
    // A slot holding neither kind of box reads as empty text.
    if (auto* e = qobject_cast<QLineEdit*>(Text1[i]))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(Text1[i]))
        return e->toPlainText();
    return {};
}

void frmMain::setBoxText(int i, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(Text1[i]))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(Text1[i]))
        e->setPlainText(text);
}

void frmMain::buildCustomerPanel(QWidget* p)
{
    // Left column: names, birth, identity card, notes. Right column: firm, address,
    // contacts. The gaps leave room for the etched lines between the groups.
    const int lx = 8, bx = 104, bw = 216, rx = 336, rbx = 432, rbw = 217, step = 24, gap = 8;

    Text2[0] = new QLineEdit(p);
    Text2[0]->setGeometry(lx, 8, 208, 22);
    Combo1[0] = new RecordPicker(p);
    Combo1[0]->setGeometry(224, 8, 425, 22);

    int y = 40;
    addLabel(p, 0, QStringLiteral("S&urname:"), lx, y);
    addBox(p, 0, bx, y, bw);
    y += step;
    addLabel(p, 1, QStringLiteral("&Given name:"), lx, y);
    addBox(p, 1, bx, y, bw);
    y += step;
    addLabel(p, 2, QStringLiteral("Nic&k name:"), lx, y);
    addBox(p, 2, bx, y, bw);
    y += step + gap;
    addLabel(p, 3, QStringLiteral("Date of &birth:"), lx, y);
    DTPicker1[0] = new DateBox(p);
    m_lastLabel->setBuddy(DTPicker1[0]);
    DTPicker1[0]->setGeometry(bx, y, 120, 22);
    y += step;
    addLabel(p, 4, QStringLiteral("Pla&ce of birth:"), lx, y);
    addBox(p, 3, bx, y, bw);
    y += step + gap;
    addLabel(p, 5, QStringLiteral("P&ID card No.:"), lx, y);
    addBox(p, 4, bx, y, bw);
    y += step;
    addLabel(p, 6, QStringLiteral("D&ate of issue:"), lx, y);
    DTPicker1[1] = new DateBox(p);
    m_lastLabel->setBuddy(DTPicker1[1]);
    DTPicker1[1]->setGeometry(bx, y, 120, 22);
    y += step;
    addLabel(p, 7, QStringLiteral("&Place of issue:"), lx, y);
    addBox(p, 5, bx, y, bw);
    y += step;
    addLabel(p, 8, QStringLiteral("Valid u&ntil:"), lx, y);
    DTPicker1[2] = new DateBox(p);
    m_lastLabel->setBuddy(DTPicker1[2]);
    DTPicker1[2]->setGeometry(bx, y, 120, 22);
    y += step;
    // Label and box numbers run apart: label 42 goes with box 18.
    addLabel(p, 42, QStringLiteral("Note&s:"), lx, y);
    addBox(p, 18, bx, y, bw, 385 - y);

    y = 40;
    addLabel(p, 9, QStringLiteral("&Firm's name:"), rx, y);
    addBox(p, 6, rbx, y, rbw);
    y += step + gap;
    Check1 = new QCheckBox(QStringLiteral("&What follows is the firm's address"), p);
    // The check box spans from the right labels to the boxes' right edge: 432 + 217 - 336 = 313
    // pixels.
    Check1->setGeometry(rx, y, rbx + rbw - rx, 22);
    y += step;
    const char* addr[] = {
        "St&reet name:", "&Town/city:", "State&/province:", "&ZIP code:", "Countr&y:"};
    for (int i = 0; i < 5; ++i, y += step) {
        addLabel(p, 10 + i, QString::fromLatin1(addr[i]), rx, y);
        addBox(p, 7 + i, rbx, y, rbw);
    }
    y += gap;
    const char* contact[] = {
        "Ph&one No.:", "Ce&llular:", "FA&X No.:", "E-&mail:", "W&eb page:", "IC&Q No.:"};
    for (int i = 0; i < 6; ++i, y += step) {
        addLabel(p, 15 + i, QString::fromLatin1(contact[i]), rx, y);
        // E-mail and Web (boxes 15 and 16) are 28 pixels narrower, leaving a 4-pixel gap and a
        // 24-pixel "..." button; Command1[0] serves E-mail and Command1[1] Web.
        const bool link = i == 3 || i == 4;
        addBox(p, 12 + i, rbx, y, link ? rbw - 28 : rbw);
        if (link) {
            const int k = i - 3;
            Command1[k] = new QPushButton(QStringLiteral("..."), p);
            Command1[k]->setObjectName(QStringLiteral("Command1_%1").arg(k));
            Command1[k]->setGeometry(rbx + rbw - 24, y, 24, 22);
            connect(Command1[k], &QPushButton::clicked, this, [this, k] { Command1_Click(k); });
        }
    }
}

void frmMain::buildComputerPanel(QWidget* p)
{
    const int lx = 8, bx = 120, bw = 200, rx = 336, rbx = 448, rbw = 201, step = 24, gap = 8;
    Text2[1] = new QLineEdit(p);
    Text2[1]->setGeometry(lx, 8, 208, 22);
    Combo1[1] = new RecordPicker(p);
    Combo1[1]->setGeometry(224, 8, 425, 22);

    int y = 40;
    addLabel(p, 21, QStringLiteral("Comp&uter name:"), lx, y);
    addBox(p, 19, bx, y, bw);
    y += step + gap;
    // Processor and memory, storage, then the cards.
    const char* left[] = {
        "&Processor:",       "Mother &board:",      "Cache memor&y:", "R&AM memory:",
        "Hard disc driv&e:", "&Floppy disc drive:", "&CD/DVD drive:", "CD &Writer:",
        "&Graphical card:",  "Sound ca&rd:",        "Power supp&ly:"};
    for (int i = 0; i < 11; ++i) {
        addLabel(p, 22 + i, QString::fromLatin1(left[i]), lx, y);
        addBox(p, 20 + i, bx, y, bw);
        // An extra 8-pixel gap follows RAM memory (i 3) and CD Writer (i 7), so the column splits
        // into three groups; Picture1_Paint draws its lines in these gaps.
        y += step + ((i == 3 || i == 7) ? gap : 0);
    }
    y = 40;
    const char* right[] = {"&Modem:", "Mo&nitor:", "Pr&inter:", "&Scanner:"};
    for (int i = 0; i < 4; ++i, y += step) {
        addLabel(p, 33 + i, QString::fromLatin1(right[i]), rx, y);
        addBox(p, 31 + i, rbx, y, rbw);
    }
    // The right column takes label and box numbers out of order: 39 and 40, then label 37 with box
    // 35 and label 38 with box 36.
    addLabel(p, 39, QStringLiteral("Networ&k:"), rx, y);
    addBox(p, 39, rbx, y, rbw);
    y += step;
    addLabel(p, 40, QStringLiteral("Internet e&quip.:"), rx, y);
    addBox(p, 40, rbx, y, rbw);
    y += step + gap;
    addLabel(p, 37, QStringLiteral("&OS:"), rx, y);
    addBox(p, 35, rbx, y, rbw);
    y += step + gap;
    addLabel(p, 38, QStringLiteral("No&tes:"), rx, y);
    // Notes starts at y 224 here, so it is 161 pixels high and ends at 385 like the customer
    // notes.
    addBox(p, 36, rbx, y, rbw, 385 - y);
}

void frmMain::buildServicesPanel(QWidget* p)
{
    ListView1 = new QTreeWidget(p);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(8, 8, 641, 257);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The services list opens its context menu on the right button's release.
    ListView1->setContextMenuPolicy(Qt::PreventContextMenu);
    HelpKey::setContext(ListView1, 701);
    // The kinds of work on the left, the comment on the right; both read-only.
    addBox(p, 38, 8, 273, 316, 112);
    addBox(p, 37, 333, 273, 316, 112);
    for (int i : {37, 38})
        static_cast<QPlainTextEdit*>(Text1[i])->setReadOnly(true);
}

void frmMain::fitLabels(QWidget* panel)
{
    // A column of labels is as wide as its longest caption in the font the machine has;
    // the boxes beside it give way to the right and keep their right edges.
    QMap<int, QList<QLabel*>> columns;
    // Only labels with a buddy count, grouped by their left edge, so each column is measured on
    // its own.
    for (QLabel* l : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->buddy())
            columns[l->x()] << l;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        int need = 0;
        for (QLabel* l : it.value()) {
            QString text = l->text();
            // Single '&' access-key marks are removed before measuring; a doubled "&&" stays.
            text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            need = qMax(need, l->fontMetrics().horizontalAdvance(text) + 2);
        }
        // Example: a column at x 8 whose longest caption needs 110 pixels puts the boxes at 122; a
        // text box at 104 and 216 wide shifts by 18 to 122 and 198 wide, keeping its right edge at
        // 320.
        const int boxLeft = it.key() + need + 4;
        for (QLabel* l : it.value()) {
            l->resize(need, l->height());
            QWidget* box = l->buddy();
            const int shift = boxLeft - box->x();
            // Boxes only ever move right; a column that needs less room leaves them where they
            // are, though its labels still shrink.
            if (shift <= 0)
                continue;
            // A date box keeps its width; a text box keeps its right edge.
            if (qobject_cast<DateBox*>(box))
                box->move(boxLeft, box->y());
            else
                box->setGeometry(boxLeft, box->y(), box->width() - shift, box->height());
        }
    }
}

void frmMain::buildPanels()
{
    // The strip is a plain widget holding a tab bar and a frame lowered beneath it; the three
    // panels are children of the client area laid over the strip, and LayoutForm sets their
    // height.
    TabStrip1 = new QWidget(m_central);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->setGeometry(px(120), px(125), px(10095), px(6735));
    m_tabBar = new QTabBar(TabStrip1);
    m_tabBar->setObjectName(QStringLiteral("TabStrip1Tabs"));
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(false);
    // The strip shortens long captions itself (fitTabCaptions): no tab is ever out of
    // sight behind scroll arrows.
    m_tabBar->setUsesScrollButtons(false);
    m_tabBar->setElideMode(Qt::ElideNone);
    m_tabBar->move(0, 0);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });
    auto* frame = new QFrame(TabStrip1);
    frame->setObjectName(QStringLiteral("TabStrip1Frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->lower();

    for (int i = 0; i < 3; ++i) {
        Picture1[i] = new QWidget(m_central);
        Picture1[i]->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        Picture1[i]->setGeometry(px(240), 0, px(9855), px(5895));
        // The filter lets eventFilter draw the etched lines when a panel paints.
        Picture1[i]->installEventFilter(this);
    }
    buildCustomerPanel(Picture1[0]);
    buildComputerPanel(Picture1[1]);
    buildServicesPanel(Picture1[2]);
    // The services panel has no labels to fit.
    fitLabels(Picture1[0]);
    fitLabels(Picture1[1]);

    for (int k = 0; k < 2; ++k) {
        Text2[k]->setObjectName(QStringLiteral("Text2_%1").arg(k));
        EditAids::recordField(Text2[k]);
        // textEdited fires only on the user's typing, not when code sets the text; likewise
        // activated on the pickers.
        connect(Text2[k], &QLineEdit::textEdited, this, [this, k] { Text2_Change(k); });
        Combo1[k]->setObjectName(QStringLiteral("Combo1_%1").arg(k));
        EditAids::enterAsTab(Combo1[k]);
        connect(Combo1[k], &QComboBox::activated, this, [this, k] { Combo1_Click(k); });
    }
    for (int i = 0; i < 3; ++i) {
        DTPicker1[i]->setObjectName(QStringLiteral("DTPicker1_%1").arg(i));
        DTPicker1[i]->setKeepsMistyped(true);
        EditAids::enterAsTab(DTPicker1[i]);
    }
    Check1->setObjectName(QStringLiteral("Check1"));
    EditAids::enterAsTab(Check1);
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
}

void frmMain::Form_Load()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("frmMainClient"));
    setCentralWidget(m_central);
    // No resizing: the height follows the content (LayoutForm).
    m_central->setFixedWidth(px(10320));

    buildPanels();

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, Toolbar1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);

    static const QStringList customerFields{
        QStringLiteral("Surname"),    QStringLiteral("GivenName"), QStringLiteral("NickName"),
        QStringLiteral("BirthPlace"), QStringLiteral("PIDNo"),     QStringLiteral("IssuePlace"),
        QStringLiteral("FirmName"),   QStringLiteral("Street"),    QStringLiteral("City"),
        QStringLiteral("State"),      QStringLiteral("ZIP"),       QStringLiteral("Country"),
        QStringLiteral("Phone"),      QStringLiteral("Cellular"),  QStringLiteral("FAX"),
        QStringLiteral("EMail"),      QStringLiteral("Web"),       QStringLiteral("ICQ"),
        QStringLiteral("Comments")};
    static const QStringList computerFields{
        QStringLiteral("MachineName"), QStringLiteral("Processor"), QStringLiteral("MotherBoard"),
        QStringLiteral("CacheMem"),    QStringLiteral("RAMMem"),    QStringLiteral("HD"),
        QStringLiteral("Floppy"),      QStringLiteral("CD"),        QStringLiteral("CDWriter"),
        QStringLiteral("VideoCard"),   QStringLiteral("SoundCard"), QStringLiteral("PowerSupply"),
        QStringLiteral("Modem"),       QStringLiteral("Monitor"),   QStringLiteral("Printer"),
        QStringLiteral("Scanner"),     QStringLiteral("OS"),        QStringLiteral("Comments")};
    // Data1[2] gets no bindings here.
    for (int k = 0; k < 3; ++k) {
        Data1[k] = new DataControl(this);
        Data1[k]->setObjectName(QStringLiteral("Data1_%1").arg(k));
    }
    // The customers and computers are shown one at a time: their bindings keep the
    // rows' keys and read a row when it is shown, so a shop's whole customer list
    // costs a few bytes each. The services list reads every row of its binding.
    Data1[0]->setKeyset(true);
    Data1[1]->setKeyset(true);
    // Boxes 0 to 18 map in order onto the 19 customer fields, so box 18 (Notes) binds to
    // "Comments"; boxes 19 to 36 take the 18 computer fields.
    for (int i = 0; i <= 18; ++i)
        Data1[0]->bind(Text1[i], customerFields[i]);
    Data1[0]->bind(DTPicker1[0], QStringLiteral("BirthDate"));
    Data1[0]->bind(DTPicker1[1], QStringLiteral("IssueDate"));
    Data1[0]->bind(DTPicker1[2], QStringLiteral("ValidUntil"));
    Data1[0]->bind(Check1, QStringLiteral("FirmAddress"));
    for (int i = 19; i <= 36; ++i)
        Data1[1]->bind(Text1[i], computerFields[i - 19]);
    Data1[1]->bind(Text1[39], QStringLiteral("Network"));
    Data1[1]->bind(Text1[40], QStringLiteral("InternetEquipment"));

    createServicesList();
    createQuickFilters();

    buildMenus();

    // Help contexts that F1 opens.
    auto ctx = [](QWidget* w, int c) { HelpKey::setContext(w, c); };
    ctx(Text1[0], 501);
    ctx(Text1[1], 502);
    ctx(Text1[2], 503);
    ctx(DTPicker1[0], 504);
    ctx(Text1[3], 505);
    ctx(Text1[4], 506);
    ctx(DTPicker1[1], 507);
    ctx(Text1[5], 508);
    ctx(DTPicker1[2], 509);
    ctx(Text1[18], 510);
    ctx(Text1[6], 511);
    ctx(Check1, 512);
    for (int i = 7; i <= 17; ++i)
        ctx(Text1[i], 513 + i - 7);
    ctx(Command1[0], 524);
    ctx(Command1[1], 525);
    ctx(Combo1[0], 526);
    ctx(Text2[0], 527);
    ctx(Text2[1], 528);
    ctx(Combo1[1], 601);
    for (int i = 19; i <= 36; ++i)
        ctx(Text1[i], 602 + i - 19);
    ctx(Text1[39], 620);
    ctx(Text1[40], 621);
    ctx(Text1[38], 702);
    ctx(Text1[37], 703);
    // A control without a number leaves F1 to the control.
    HelpKey::install(this, HelpKey::NoTopic);

    // The main window accepts no drop: every control shows the no-drop sign.
    setAcceptDrops(true);
    // Covers only the widgets that exist now; anything made later keeps its own setting.
    for (QWidget* w : findChildren<QWidget*>()) {
        w->setAcceptDrops(false);
    }

    // Raising puts the panels above the tab strip's frame, which shares their parent.
    for (QWidget* p : Picture1)
        p->raise();
}

void frmMain::Display()
{
    // Start-up continues here. Step_N reports a failure and carries on, Step_F reports it and
    // unloads, so a failed tab strip, list columns or database open ends start-up.
    m_t0.start();
    Prompter::instance().setWaitCursor(true);
    QString ErrText;

    LoadSettings();

    LoadToolbarImages(ErrText);
    if (!ErrText.isEmpty())
        Step_N(ErrText);
    LoadTabImages(ErrText);
    if (!ErrText.isEmpty())
        Step_N(ErrText);
    LoadColumnHeaderImages(ErrText);
    if (!ErrText.isEmpty())
        Step_N(ErrText);

    if (!CreateTabStrip(ErrText)) {
        Step_F(ErrText);
        return;
    }

    for (DateBox* d : DTPicker1)
        d->setValue(Clock::today());

    if (!CreateListViewColumns(ErrText)) {
        Step_F(ErrText);
        return;
    }

    m_services->ShowSortArrows();

    setWindowTitle(LoadResStringEx(1));

    CreateMenus(ErrText);
    if (!ErrText.isEmpty())
        Step_N(ErrText);
    CreateStatusBar(ErrText);
    if (!ErrText.isEmpty())
        Step_N(ErrText);
    else
        SetStatusText(QStringLiteral("Ready"), true);
    CreateToolbar(ErrText);
    if (!ErrText.isEmpty())
        Step_N(ErrText);

    Picture1[0]->setVisible(true);
    Picture1[1]->setVisible(false);
    Picture1[2]->setVisible(false);

    if (!OpenDatabase(ErrText)) {
        Step_F(ErrText);
        return;
    }

    FillCustomersCombo();
    FillComputersCombo();
    setTabCaption(2, LoadResStringEx(102));
    FillServicesListView(QString());

    DetailsForm = new frmDetails(this);

    const qint64 elapsed = m_t0.elapsed();
    // The splash shows for 7 seconds from m_t0: a start-up of 2500 ms arms its timer for the
    // remaining 4500 ms; past 7 seconds it closes at once.
    if (elapsed < 7000) {
        if (frmSplash* splash = frmSplash::instance()) {
            SetTopMost(splash, true);
            splash->repaint();
            splash->armTimer(int(7000 - elapsed));
        }
    } else {
        DistroySplashForm();
    }

    show();
    Prompter::instance().setWaitCursor(false);
    // The splash stays above the main window until its time is up.
    if (frmSplash* splash = frmSplash::instance())
        splash->raise();

    if (ShowTipsAtStartup) {
        // The window is painted before the modal tip dialog opens over it.
        repaint();
        frmTip tip(this);
        Prompter::instance().execDialog(&tip);
    }
}

void frmMain::Step_N(const QString& ErrText)
{
    // The wait cursor is off while the message waits and on again afterwards; the splash is
    // repainted where the message box covered it.
    Prompter::instance().setWaitCursor(false);
    msgBox(ErrText, MsgIcon::Critical, MsgButtons::Ok);
    Prompter::instance().setWaitCursor(true);
    if (frmSplash* splash = frmSplash::instance())
        splash->repaint();
}

void frmMain::Step_F(const QString& ErrText)
{
    Prompter::instance().setWaitCursor(false);
    msgBox(ErrText, MsgIcon::Critical, MsgButtons::Ok);
    DistroySplashForm();
    // Unload runs Form_Unload before close, so closeEvent finds m_unloaded set and asks nothing
    // about the shown record.
    Unload();
}

void frmMain::DistroySplashForm()
{
    frmSplash::DistroySplashForm();
}

void frmMain::LayoutForm()
{
    // The toolbar and the status bar sit outside the client area, so the tab strip
    // keeps its 125 twips from the client's top; the window's height follows.
    const int stripTop = px(125);
    TabStrip1->move(px(120), stripTop);
    const int tabsHeight = m_tabBar->sizeHint().height();
    // The tab bar is as tall as its size hint; the frame starts one pixel above the tabs' bottom
    // so the two overlap.
    m_tabBar->setGeometry(0, 0, TabStrip1->width(), tabsHeight);
    fitTabCaptions();
    if (auto* frame = TabStrip1->findChild<QFrame*>(QStringLiteral("TabStrip1Frame")))
        frame->setGeometry(0, tabsHeight - 1, TabStrip1->width(),
                           TabStrip1->height() - tabsHeight + 1);
    // Panels sit 135 twips below the tabs, and the client area keeps a 125-twip margin below the
    // strip.
    const int panelTop = stripTop + tabsHeight + px(135);
    for (QWidget* p : Picture1)
        p->move(px(240), panelTop);
    m_central->setFixedHeight(stripTop + TabStrip1->height() + px(125));
    // The limits of an earlier fixed size are lifted before adjustSize so they cannot clamp the
    // new size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    setFixedSize(sizeHint());
}

void frmMain::showEvent(QShowEvent* e)
{
    // The layout runs on the first show only.
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        LayoutForm();
    }
    QMainWindow::showEvent(e);
}

void frmMain::Unload()
{
    if (m_unloaded)
        return;
    Form_Unload();
    close();
}

void frmMain::closeEvent(QCloseEvent* e)
{
    // Unload sets m_unloaded before it closes, so this check sees only closes that come from
    // elsewhere.
    if (!m_unloaded) {
        // A changed or new record is settled before the window goes: Yes to the
        // question that the record needs correcting keeps the window open on it.
        if (!settleShownRecord()) {
            e->ignore();
            return;
        }
        Form_Unload();
    }
    e->accept();
    QMainWindow::closeEvent(e);
}

void frmMain::Form_Unload()
{
    // Set first, so the destructor and closeEvent do not run this again.
    m_unloaded = true;
    // Closing the bindings drops what they hold: a pending change is written first.
    if (m_lastOpenOk)
        writePendingChanges();
    CloseDatabase();
    // The details form is deleted only if it still exists.
    if (DetailsForm)
        delete DetailsForm.data();
    for (bool& c : RecordChanged)
        c = false;
    for (int& i : ComboLastIndex)
        i = 0;
    ServiceTypeNames.clear();
    SaveSettings();
    Prompter::instance().closeHelp();
}

// --- Panels: etched lines between the groups of fields.

bool frmMain::eventFilter(QObject* watched, QEvent* e)
{
    // Returning false after drawing lets the panel's own paint event go on as usual.
    for (int i = 0; i < 3; ++i)
        if (watched == Picture1[i] && e->type() == QEvent::Paint) {
            Picture1_Paint(i);
            return false;
        }
    if (statusBarEvent(watched, e))
        return true;
    return QMainWindow::eventFilter(watched, e);
}

void frmMain::Picture1_Paint(int Index)
{
    // Only the customer and computer panels have etched lines.
    if (Index != 0 && Index != 1)
        return;
    struct Line
    {
        QWidget* upper;
        QWidget* lower;
    };
    struct Group
    {
        QWidget* label;
        QWidget* box;
        QList<Line> lines;
    };
    QList<Group> groups;
    if (Index == 0)
        groups = {{Label1[0], Text1[2], {{Text1[2], DTPicker1[0]}, {Text1[3], Text1[4]}}},
                  {Label1[9], Text1[6], {{Text1[6], Check1}, {Text1[11], Text1[12]}}}};
    else
        groups = {{Label1[22],
                   Text1[19],
                   {{Text1[19], Text1[20]}, {Text1[23], Text1[24]}, {Text1[27], Text1[28]}}},
                  {Label1[38], Text1[40], {{Text1[40], Text1[35]}, {Text1[35], Label1[38]}}}};
    // Positions in twips of the panel, rounded half to even as the drawing expects.
    auto tw = [](int pixels) { return double(Twips::fromPixels(pixels)); };
    for (const Group& g : groups) {
        const double X = tw(g.label->x());
        const double Length = tw(g.box->x() + g.box->width()) - X;
        for (const Line& l : g.lines) {
            // Each line runs from the group's label to its box's right edge, midway between the
            // upper widget's bottom and the lower one's top. On the customers panel the nick-name
            // box ends at 88 + 22 = 110 and the birth date starts at 120, so the line lies at 115
            // pixels, taken in twips.
            const double Y = (tw(l.upper->y()) + tw(l.upper->height()) + tw(l.lower->y())) / 2.0;
            Draw3DLine(int(std::nearbyint(X)), int(std::nearbyint(Y)), int(std::nearbyint(Length)),
                       Index);
        }
    }
}

void frmMain::Draw3DLine(int X, int Y, int Length, int Index)
{
    QPainter painter(Picture1[Index]);
    const QPalette& pal = Picture1[Index]->palette();
    // X, Y and Length come in twips. A dark line is drawn at Y, then a light one 20 twips lower
    // reaching 5 twips past each end; the painter works only while its panel is painting.
    const int x1 = Twips::toPixels(X), x2 = Twips::toPixels(X + Length), y = Twips::toPixels(Y);
    const int y2 = Twips::toPixels(Y + 20);
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(x1, y, x2, y);
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(Twips::toPixels(X + Length + 5), y2, Twips::toPixels(X - 5), y2);
}

void frmMain::dragEnterEvent(QDragEnterEvent* e)
{
    // Nothing may be dropped here: the platform shows the no-drop sign.
    e->ignore();
}
