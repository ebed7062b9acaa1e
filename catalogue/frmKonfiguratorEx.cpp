/*
 * The catalogue window. A groups list and a manufacturers list, each with a search box, sit beside
 * each other above a product table with a read-only note box. The window also has a toolbar, a
 * popup menu, and a status bar with text, mode/progress and two filter-toggle panels. Loading,
 * sorting and maintenance are done by m_panes and m_maintenance; this class routes focus, clicks,
 * keys and menu commands to them and keeps the toolbar, status text and search boxes in step.
 * Form_Load restores settings and builds the menus. The first show applies the splitter
 * percentages and queues Form_Activate, which fills all three panes. Form_Unload writes the
 * settings back once. A selected product is handed to the parent form by Enter or by dragging it
 * onto the parent's list.
 */
#include "catalogue/frmKonfiguratorEx.h"

#include "catalogue/CatalogueMaintenance.h"
#include "catalogue/CataloguePanes.h"
#include "catalogue/CatalogueParent.h"
#include "catalogue/KonfiguratorCommon.h"
#include "catalogue/core/CatalogueStore.h"
#include "catalogue/core/SortTag.h"
#include "catalogue/frmKonfigInput.h"
#include "catalogue/frmKonfigPrint.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/OnDemandItem.h"
#include "widgets/PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <utility>

using namespace CatalogueStore;
using namespace KonfiguratorCommon;

namespace {

/// The status bar's text panel: a text longer than the panel ends in an ellipsis at
/// the panel's edge instead of running under the panels beside it.
class StatusTextLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Draws the text itself instead of using QLabel's painting, so it stays on one line and is cut
    // to the panel's content width.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setPen(palette().color(foregroundRole()));
        p.drawText(r, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

const QString ListMenu = QStringLiteral("mnu_listpopup");
const QString ProductMenu = QStringLiteral("mnu_lvwpopup");

int px(double twips)
{
    return Twips::toPixels(twips);
}

// Renders each picture at 16, 24 and 32 pixels into transparent square pixmaps, so the icon has a
// sharp size for the toolbar, the menu and the status panel.
QIcon svgIcon(const QString& name)
{
    // Drawn once per run: every opening of the window uses the same pictures.
    static QHash<QString, QIcon> cache;
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    QSvgRenderer renderer(QStringLiteral(":/pictures/catalogue-%1.svg").arg(name));
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        renderer.render(&p);
        p.end();
        icon.addPixmap(pm);
    }
    cache.insert(name, icon);
    return icon;
}

QCursor dragCursor(const QIcon& icon)
{
    // A null icon, as from the empty key dragMove uses outside both windows, gives the forbidden
    // cursor; otherwise the 32-pixel picture is used with its hotspot at the top-left corner.
    return icon.isNull() ? QCursor(Qt::ForbiddenCursor) : QCursor(icon.pixmap(32, 32), 0, 0);
}

} // namespace

// ---------------------------------------------------------------------------------
// Window

frmKonfiguratorEx::frmKonfiguratorEx(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmKonfiguratorEx"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    // The order matters: Form_Load hands the popup menu its images in this order, and CreateMenu
    // refers to them by their position in this list.
    m_imageKeys = {
        QStringLiteral("zoom"),       QStringLiteral("type"),   QStringLiteral("stanjeok"),
        QStringLiteral("stanjenula"), QStringLiteral("new"),    QStringLiteral("edit"),
        QStringLiteral("delete"),     QStringLiteral("delall"), QStringLiteral("print"),
        QStringLiteral("refresh"),    QStringLiteral("unsort"), QStringLiteral("help"),
        QStringLiteral("asc"),        QStringLiteral("desc"),   QStringLiteral("drag"),
        QStringLiteral("nodrop")};
    for (const QString& k : m_imageKeys)
        ImageList1.insert(k, svgIcon(k));
    // The header's sort arrows are kept under keys of their own, apart from the menu pictures.
    ImageList1.insert(QStringLiteral("ASC"), svgIcon(QStringLiteral("header-asc")));
    ImageList1.insert(QStringLiteral("DESC"), svgIcon(QStringLiteral("header-desc")));

    // Toolbar: 14 buttons, 2, 4, 7, 9, 11 and 13 separators.
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setIconSize(QSize(24, 24));
    Toolbar1->setMovable(false);
    Toolbar1->setMouseTracking(true);
    Toolbar1->installEventFilter(this);
    const struct
    {
        const char* key;
        int caption;
        bool separatorBefore;
    } buttons[] = {{"new", 52040, false},    {"edit", 52041, true},  {"delete", 52042, true},
                   {"delall", 52043, false}, {"print", 52044, true}, {"refresh", 52045, true},
                   {"unsort", 52046, true},  {"help", 52047, true}};
    // A separator goes in before every entry whose flag is set.
    for (const auto& b : buttons) {
        if (b.separatorBefore)
            Toolbar1->addSeparator();
        const QString key = QString::fromLatin1(b.key);
        QAction* a = Toolbar1->addAction(image(key), S(b.caption));
        a->setObjectName(key);
        // Each button passes its key on; Toolbar1_ButtonClick then decides by the focused control
        // which pane the command acts on.
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        // The button widget is tracked and filtered so that mouse moves over it reach eventFilter
        // and show the button's hint.
        if (QWidget* w = Toolbar1->widgetForAction(a)) {
            w->setObjectName(QStringLiteral("Toolbar1_") + key);
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
    }

    // The panes.
    for (int i = 0; i < 6; ++i) {
        Picture1[i] = new QWidget(this);
        Picture1[i]->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        Picture1[i]->setMouseTracking(true);
        Picture1[i]->installEventFilter(this);
    }
    for (int i = 0; i < 2; ++i) {
        m_search[i] = new QLineEdit(Picture1[i]);
        m_search[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        m_list[i] = new QListWidget(Picture1[i]);
        m_list[i]->setObjectName(QStringLiteral("List1_%1").arg(i));
        m_list[i]->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list[i]->setUniformItemSizes(true);
        // Built-in context menus are blocked because eventFilter handles the right button and
        // shows the window's own popup.
        m_list[i]->setContextMenuPolicy(Qt::PreventContextMenu);
        m_list[i]->viewport()->setMouseTracking(true);
        for (QObject* o : {static_cast<QObject*>(m_search[i]), static_cast<QObject*>(m_list[i]),
                           static_cast<QObject*>(m_list[i]->viewport())})
            o->installEventFilter(this);
        connect(m_search[i], &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
        connect(m_list[i], &QListWidget::itemClicked, this, [this, i] { List1_Click(i); });
        // Arrow-key moves count as clicks only when the list has focus and the change does not
        // come from selectRow, which raises m_programmatic.
        connect(m_list[i], &QListWidget::currentRowChanged, this, [this, i] {
            if (!m_programmatic && m_list[i]->hasFocus())
                List1_Click(i);
        });
        connect(m_list[i], &QListWidget::itemDoubleClicked, this, [this] { EditGrpMft(); });
    }
    m_listView = new QTreeWidget(Picture1[2]);
    m_listView->setObjectName(QStringLiteral("ListView1"));
    m_listView->setRootIsDecorated(false);
    m_listView->setUniformRowHeights(true);
    m_listView->setItemsExpandable(false);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setContextMenuPolicy(Qt::PreventContextMenu);
    m_listView->setAllColumnsShowFocus(true);
    m_listView->viewport()->setMouseTracking(true);
    m_listView->header()->setSectionsClickable(true);
    m_listView->header()->setSectionsMovable(true);
    m_listView->header()->setStretchLastSection(false);
    m_listView->installEventFilter(this);
    m_listView->viewport()->installEventFilter(this);
    connect(m_listView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListView1_ColumnClick(column); });
    connect(m_listView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ListView1_ItemClick(item); });
    connect(m_listView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_programmatic && m_listView->hasFocus())
            ListView1_ItemClick(item);
    });
    connect(m_listView, &QTreeWidget::itemDoubleClicked, this, [this] { EditProduct(); });
    NoteBox = new QPlainTextEdit(Picture1[2]);
    NoteBox->setObjectName(QStringLiteral("Text1_2"));
    NoteBox->setReadOnly(true);
    NoteBox->setTabChangesFocus(true);
    NoteBox->setFixedHeight(px(735));
    NoteBox->installEventFilter(this);

    // Created without a parent; it becomes HSplitter's child when added to it.
    VSplitter = new QSplitter(Qt::Horizontal);
    VSplitter->setObjectName(QStringLiteral("VSplitter"));
    VSplitter->addWidget(Picture1[0]);
    VSplitter->addWidget(Picture1[1]);
    HSplitter = new QSplitter(Qt::Vertical, this);
    HSplitter->setObjectName(QStringLiteral("HSplitter"));
    HSplitter->addWidget(VSplitter);
    HSplitter->addWidget(Picture1[2]);
    for (QSplitter* s : {VSplitter, HSplitter}) {
        s->setChildrenCollapsible(false);
        s->setHandleWidth(px(90));
        // The bar moves between 30 and 70 of a hundred, never closer to an edge.
        connect(s, &QSplitter::splitterMoved, this, [this, s] {
            const QList<int> sizes = s->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            if (total <= 0)
                return;
            const int position = qBound(30, int(qRound(sizes.value(0) * 100.0 / total)), 70);
            m_splitPosition[s == VSplitter ? 0 : 1] = position;
            const int first = total * position / 100;
            // Sizes are set only when rounding or clamping changed them.
            if (first != sizes.value(0))
                s->setSizes({first, total - first});
        });
    }

    // The status bar and what lives in its panels.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setMouseTracking(true);
    StatusBar1->installEventFilter(this);
    Label1[0] = new QLabel(Picture1[3]);
    Label1[1] = new QLabel(Picture1[4]);
    Label1[2] = new QLabel(Picture1[5]);
    Image1 = new QLabel(Picture1[5]);
    Image1->setObjectName(QStringLiteral("Image1"));
    for (int i = 0; i < 3; ++i) {
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setMouseTracking(true);
        Label1[i]->installEventFilter(this);
    }
    // Has no parent until CreateStatusBar puts it in the progress panel.
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);

    // Runs last because it uses every widget built above.
    Form_Load();
}

frmKonfiguratorEx::~frmKonfiguratorEx()
{
    Form_Unload();
}

// The window runs modally and is deleted as soon as Display returns; the destructor then saves the
// settings.
void frmKonfiguratorEx::Open(QWidget* owner, CatalogueParent* parent)
{
    auto* w = new frmKonfiguratorEx(owner);
    if (parent)
        w->ParentForm(parent);
    w->Display();
    delete w;
}

// The window is reparented to the parent's form but keeps its own window flags, so it stays a
// separate window owned by that form. A null frm clears frmParent and m_parentWindow but leaves
// the current parent widget.
void frmKonfiguratorEx::ParentForm(CatalogueParent* frm)
{
    frmParent = frm;
    m_parentWindow = frm ? frm->form() : nullptr;
    if (m_parentWindow && parentWidget() != m_parentWindow)
        setParent(m_parentWindow, windowFlags());
}

void frmKonfiguratorEx::Display()
{
    setWindowModality(Qt::ApplicationModal);
    Prompter::instance().execDialog(this);
}

// An unfinished drag is ended first, so the override cursor is restored before the window closes.
void frmKonfiguratorEx::done(int result)
{
    if (m_dragging)
        dragEnd(QPoint(-1, -1));
    QDialog::done(result);
}

// Restores the place, the filters, the splitter percentages and the sort tags, then builds the
// status bar, the menu and the product columns. Nothing is read from the database yet;
// Form_Activate does that.
void frmKonfiguratorEx::Form_Load()
{
    SuppressSearch = false;
    m_currentNote.clear();
    m_currentUnit.clear();
    // left;top;width;height in twips; with fewer than four fields the size is the
    // default one.
    QStringList parts = SettingsStore::read(Section, QStringLiteral("WindowData"),
                                            QStringLiteral("800;800;12000;8000"))
                            .split(QLatin1Char(';'));
    // For example, "100;200" becomes "100;200;12000;8000": the stored position is kept and the
    // default size is added.
    if (parts.size() < 4) {
        parts = parts.mid(0, 2);
        while (parts.size() < 2)
            parts << QStringLiteral("0");
        parts << QStringLiteral("12000") << QStringLiteral("8000");
    }
    m_place.restoreText(this, parts.mid(0, 4).join(QLatin1Char(';')), {0, 0, 12000, 8000});
    setWindowTitle(S(10501));
    Label1[0]->setText(S(10502));
    Label1[1]->setText(S(10503));
    // The product list's filters: in stock only, all manufacturers.
    PrikaziStanjaVecaOdNule =
        SettingsStore::readBool(Section, QStringLiteral("PrikaziStanjaVecaOdNule"), false);
    PrikaziSveProizvodjace =
        SettingsStore::readBool(Section, QStringLiteral("PrikaziSveProizvodjace"), false);
    // The labels that show the two filters.
    showToggle(3);
    showToggle(4);
    QString err;
    // Only a failure that carries a message is shown.
    if (!CreateStatusBar(err) && !err.isEmpty())
        msgBox(err, MsgIcon::Exclamation);
    // The right-click menu.
    cP = new PopupMenu(this);
    cP->SetMenuOwner(this);
    QList<QIcon> menuImages;
    for (const QString& k : m_imageKeys)
        menuImages << ImageList1.value(k);
    cP->SetMenuImages(menuImages);
    cP->setMenuSettingB(0);
    cP->setMenuSettingA(true);
    cP->setMenuSettingC(true);
    connect(cP, &PopupMenu::Click, this, [this](int n) { cP_Click(n); });
    connect(cP, &PopupMenu::ItemHighlight, this,
            [this](int n, bool e, bool s) { cP_ItemHighlight(n, e, s); });
    // A menu that cannot be built is reported with its text, but loading goes on.
    if (!CreateMenu(err) && !err.isEmpty())
        msgBox(S(52001) + CrLf + CrLf + err, MsgIcon::Critical);
    // Splitter positions in percent of the window, kept between 30 and 70.
    m_splitPosition[0] = qBound(
        30, SettingsStore::readInt(Section, QStringLiteral("VerticalSplitPosition"), 50), 70);
    m_splitPosition[1] = qBound(
        30, SettingsStore::readInt(Section, QStringLiteral("HorisontalSplitPosition"), 50), 70);
    // A stored sort that cannot be read is said once and the pane is not sorted; a
    // stored product sort also names a product column or is not taken at all.
    m_tag[0] = m_panes.TakeSortTag(
        SettingsStore::read(Section, QStringLiteral("GRPSort"), SortTag::DefaultGroups),
        SortTag::DefaultGroups);
    m_tag[1] = m_panes.TakeSortTag(
        SettingsStore::read(Section, QStringLiteral("MFTSort"), SortTag::DefaultManufacturers),
        SortTag::DefaultManufacturers);
    m_tag[2] = SortTag::acceptProductTag(m_panes.TakeSortTag(
        SettingsStore::read(Section, QStringLiteral("PRDSort"), SortTag::DefaultProducts),
        SortTag::DefaultProducts));
    if (!CreateListView(err) && !err.isEmpty())
        msgBox(err, MsgIcon::Critical);
    // The hints of the toolbar buttons are their status tips.
    const int hints[] = {10511, 10512, 10513, 10514, 10515, 10516, 10517, 10518};
    const char* keys[] = {"new", "edit", "delete", "delall", "print", "refresh", "unsort", "help"};
    for (int i = 0; i < 8; ++i)
        if (QAction* a = Toolbar1->findChild<QAction*>(QString::fromLatin1(keys[i])))
            a->setData(S(hints[i]));
}

// The splitters are sized once, on the first show, when real sizes exist. The null resizeEvent
// call lays out the toolbar, splitter and status bar first. For example, a width of 1000 at 30
// percent gives panes of 300 and 700.
void frmKonfiguratorEx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_splitApplied) {
        m_splitApplied = true;
        resizeEvent(nullptr);
        const int w = VSplitter->width() > 0 ? VSplitter->width() : width();
        VSplitter->setSizes({w * m_splitPosition[0] / 100, w - w * m_splitPosition[0] / 100});
        const int h = HSplitter->height() > 0 ? HSplitter->height() : height();
        HSplitter->setSizes({h * m_splitPosition[1] / 100, h - h * m_splitPosition[1] / 100});
    }
    // Queued so that the window appears before the panes are read; Activated guards against a
    // second run.
    if (!Activated)
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmKonfiguratorEx::Form_Activate()
{
    if (Activated)
        return;
    // The window is drawn before the lists are read.
    repaint();
    // The products come last, because they depend on the group and manufacturer selections just
    // made.
    DataUpdate(0, {});
    DataUpdate(1, {});
    DataUpdate(2, {});
    // The groups pane starts with the focus.
    m_list[0]->setFocus();
    // The groups' count becomes the default status text.
    SetStatusText(m_countText[0], true);
    // The search boxes show the selected names.
    for (int i = 0; i < 2; ++i) {
        setSearchText(i, selectedText(i));
        // Recording the selected names stops a first click on the same row from reloading the
        // products.
        LastListText[i] = selectedText(i);
    }
    Activated = true;
    // A sorted pane names its order in its tooltip.
    for (int i = 0; i < 2; ++i) {
        bool sorted = false;
        QString field, how;
        GetSortTagData(m_tag[i], sorted, field, how);
        if (sorted)
            m_list[i]->setToolTip(S(how == Asc ? 52002 : 52003));
    }
    ModeCaption = S(52020);
    ModeIconKey = QStringLiteral("zoom");
    SetStatusPanelIcon();
    ToolbarUpdate();
}

// The dialog has no layout, so the toolbar, splitter and status bar are placed by hand. A null
// event means the call came from showEvent, not from Qt.
void frmKonfiguratorEx::resizeEvent(QResizeEvent* event)
{
    if (event)
        QDialog::resizeEvent(event);
    const int top = Toolbar1->isVisible() ? Toolbar1->sizeHint().height() : 0;
    const int bottom = StatusBar1->isVisible() ? StatusBar1->sizeHint().height() : 0;
    Toolbar1->setGeometry(0, 0, width(), top);
    HSplitter->setGeometry(0, top, width(), qMax(0, height() - top - bottom));
    StatusBar1->setGeometry(0, height() - bottom, width(), bottom);
}

void frmKonfiguratorEx::Picture1_Resize(int index)
{
    QWidget* pane = Picture1[index];
    const int W = pane->width(), H = pane->height();
    auto fit = [](int v) { return qMax(0, v); };
    switch (index) {
    case 0:
    case 1: {
        QLineEdit* t = m_search[index];
        // The groups list keeps 120 twips of left margin and the manufacturers list 60, so the two
        // lists sit on either side of the splitter bar.
        const int left = px(index == 0 ? 120 : 60);
        const int th = t->sizeHint().height();
        t->setGeometry(left, px(120), fit(W - px(180)), th);
        const int listTop = px(120) + th + px(60);
        // The list starts 60 twips below the search box and ends 60 twips above the pane's bottom;
        // fit keeps sizes from going negative in a tiny pane.
        m_list[index]->setGeometry(left, listTop, fit(W - px(180)),
                                   fit(H - px(120) - th - px(120)));
        break;
    }
    case 2: {
        const int nh = NoteBox->height();
        // The note box keeps its fixed height at the bottom, and the product table fills the space
        // above it.
        NoteBox->setGeometry(px(120), fit(H - nh - px(60)), fit(W - px(240)), nh);
        m_listView->setGeometry(px(120), px(60), fit(W - px(240)), fit(H - px(220) - nh));
        break;
    }
    case 3:
    case 4: {
        // The toggle captions are centred in their status-bar panels.
        QLabel* l = Label1[index - 3];
        l->adjustSize();
        l->move((W - l->width()) / 2, (H - l->height()) / 2);
        break;
    }
    default:
        break;
    }
}

// Runs once, from the destructor. It stores everything Form_Load and CreateListView read back,
// then closes the menu and the database.
void frmKonfiguratorEx::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // What the next opening restores: splitters, filters, sorts, columns and place.
    SettingsStore::writeInt(Section, QStringLiteral("VerticalSplitPosition"), m_splitPosition[0]);
    SettingsStore::writeInt(Section, QStringLiteral("HorisontalSplitPosition"), m_splitPosition[1]);
    SettingsStore::writeBool(Section, QStringLiteral("PrikaziStanjaVecaOdNule"),
                             PrikaziStanjaVecaOdNule);
    SettingsStore::writeBool(Section, QStringLiteral("PrikaziSveProizvodjace"),
                             PrikaziSveProizvodjace);
    SettingsStore::write(Section, QStringLiteral("GRPSort"), m_tag[0]);
    SettingsStore::write(Section, QStringLiteral("MFTSort"), m_tag[1]);
    SettingsStore::write(Section, QStringLiteral("PRDSort"), m_tag[2]);
    QList<int> widths;
    QStringList positions;
    for (int c = 0; c < ColumnCount; ++c) {
        widths << m_listView->header()->sectionSize(c);
        // Column positions are stored from 1; for example, a column shown third is stored as "3",
        // which CreateListView reads back as place 2 from the left.
        positions << QString::number(m_listView->header()->visualIndex(c) + 1);
    }
    SettingsStore::write(Section, QStringLiteral("LVWColumnWidths"), m_widths.text(widths));
    SettingsStore::write(Section, QStringLiteral("LVWColumnPositions"),
                         positions.join(QLatin1Char(';')));
    // A minimized window leaves its last saved place.
    if (!isMinimized())
        SettingsStore::write(Section, QStringLiteral("WindowData"), m_place.saveText(this));
    SettingsStore::sync();
    delete cP;
    cP = nullptr;
    frmParent = nullptr;
    m_db.close();
}

// ---------------------------------------------------------------------------------
// Status bar

bool frmKonfiguratorEx::CreateStatusBar(QString& ErrText)
{
    ErrText.clear();
    // Panels, left to right: the text, the mode indicator (or the progress bar while a
    // pane fills), the manufacturer toggle and the stock toggle.
    StatusText = new StatusTextLabel(StatusBar1);
    StatusText->setObjectName(QStringLiteral("tekst"));
    // The panel takes the width the others leave, whatever its text.
    StatusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusText->setMouseTracking(true);
    StatusText->installEventFilter(this);
    StatusBar1->addWidget(StatusText, 1);

    ProgressPanel = new QWidget(StatusBar1);
    ProgressPanel->setObjectName(QStringLiteral("progress"));
    // The mode picture and the progress bar share one panel, and only one of them is visible at a
    // time.
    Picture1[5]->setParent(ProgressPanel);
    ProgressBar1->setParent(ProgressPanel);
    ProgressBar1->hide();
    const QFontMetrics fm(Label1[2]->font());
    const int iconSize = 16;
    // The panel's width is fixed from a sample caption plus the icon, so it does not change when
    // the mode caption does.
    const int panelWidth =
        iconSize + fm.horizontalAdvance(QStringLiteral("PROIZVODJACI   ")) + 1 + 4;
    ProgressPanel->setFixedWidth(panelWidth);
    ProgressPanel->setFixedHeight(qMax(fm.height(), iconSize) + 4);
    Picture1[5]->setGeometry(1, 1, panelWidth - 2, ProgressPanel->height() - 2);
    ProgressBar1->setGeometry(2, 3, panelWidth - 4, ProgressPanel->height() - 6);
    Image1->setGeometry(0, (Picture1[5]->height() - iconSize) / 2, iconSize, iconSize);
    StatusBar1->addPermanentWidget(ProgressPanel);
    Picture1[5]->show();

    // Permanent widgets are added left to right, so the manufacturer toggle comes before the stock
    // toggle.
    for (int t : {4, 3}) {
        QWidget* pic = Picture1[t];
        pic->setParent(StatusBar1);
        const QString caption = QLatin1Char(' ') + S(t == 3 ? 10502 : 10503) + QLatin1Char(' ');
        // Each toggle is as wide as its caption padded with spaces, plus 8 pixels.
        pic->setFixedWidth(QFontMetrics(pic->font()).horizontalAdvance(caption) + 8);
        pic->setFixedHeight(ProgressPanel->height());
        pic->setObjectName(t == 3 ? QStringLiteral("stanjenula") : QStringLiteral("allmft"));
        StatusBar1->addPermanentWidget(pic);
        Picture1_Resize(t);
    }
    return true;
}

// With remember, the text also becomes the default. An empty text shows the default, so clearing
// the status from a mouse move brings back the focused pane's count.
void frmKonfiguratorEx::SetStatusText(const QString& text, bool remember)
{
    if (remember)
        DefaultStatusText = text;
    const QString shown = text.isEmpty() ? DefaultStatusText : text;
    if (StatusText && StatusText->text() != shown)
        StatusText->setText(shown);
}

// An unknown key leaves the previous picture. The mode picture hides while the progress bar is
// showing.
void frmKonfiguratorEx::SetStatusPanelIcon()
{
    const QIcon icon = ImageList1.value(ModeIconKey);
    if (!icon.isNull())
        Image1->setPixmap(icon.pixmap(16, 16));
    Label1[2]->setText(ModeCaption + QStringLiteral("   "));
    Label1[2]->adjustSize();
    Label1[2]->move(Image1->x() + Image1->width() + 1,
                    (Picture1[5]->height() - Label1[2]->height()) / 2);
    Picture1[5]->setVisible(!ProgressBar1->isVisible());
}

void frmKonfiguratorEx::showToggle(int index)
{
    // A label in the window-text colour means its option is on; its tooltip names what
    // a double click does.
    const bool on = index == 3 ? PrikaziStanjaVecaOdNule : PrikaziSveProizvodjace;
    QLabel* l = Label1[index - 3];
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText,
                 palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    l->setPalette(pal);
    l->setToolTip(S(index == 3 ? (on ? 10506 : 10504) : (on ? 10507 : 10505)));
    if (index == 4) {
        // While the manufacturer selection does not filter, its entries are struck through.
        QFont f = m_list[1]->font();
        f.setStrikeOut(on);
        m_list[1]->setFont(f);
    }
}

// A double click on either toggle flips its filter; any double-clicked pane then reloads the
// products with the current sort.
void frmKonfiguratorEx::Picture1_DblClick(int index)
{
    if (index == 4) {
        PrikaziSveProizvodjace = !PrikaziSveProizvodjace;
        showToggle(4);
    } else if (index == 3) {
        PrikaziStanjaVecaOdNule = !PrikaziStanjaVecaOdNule;
        showToggle(3);
    }
    DataUpdate(2, {}, false);
}

// ---------------------------------------------------------------------------------
// Data panes

void frmKonfiguratorEx::setProgressValue(int value)
{
    // Set without drawing at once (a progress bar repaints itself, and with it the whole
    // window, on a large step): the bar is hidden again before anyone could see it.
    ProgressBar1->setUpdatesEnabled(false);
    ProgressBar1->setValue(value);
    ProgressBar1->setUpdatesEnabled(true);
}

// The open connection is reused when it points to the same file, compared by text or by absolute
// path; otherwise a new one is opened with the stored password.
void frmKonfiguratorEx::openDatabase()
{
    const QString path = databasePath();
    if (m_db.isOpen() && (m_db.path() == path || QFileInfo(m_db.path()).absoluteFilePath() ==
                                                     QFileInfo(path).absoluteFilePath()))
        return;
    m_db.close();
    m_db = Database::open(path, SettingsStore::databasePassword());
}

// Resource IDs run in pane order: 52126 for groups, 52127 for manufacturers, 52128 for products.
QString frmKonfiguratorEx::countLabel(int index) const
{
    return S(52126 + index);
}

void frmKonfiguratorEx::setCountText(int index, int count)
{
    const QString old = m_countText[index];
    // Resource 10510 fills in the pane's name and its count; 10509 is used for zero or a negative
    // count.
    m_countText[index] = count > 0
                             ? LoadResStringEx(10510, {{QStringLiteral("|1"), countLabel(index)},
                                                       {QStringLiteral("|2"), count}})
                             : LoadResStringEx(10509, {{QStringLiteral("|1"), countLabel(index)}});
    // A status bar that counts this pane counts what it now lists.
    if (old.isEmpty())
        return;
    if (DefaultStatusText == old)
        DefaultStatusText = m_countText[index];
    if (StatusText && StatusText->text() == old)
        StatusText->setText(m_countText[index]);
}

void frmKonfiguratorEx::GetSortTagData(const QString& Tag, bool& Sorted, QString& SortField,
                                       QString& SortedHow)
{
    m_panes.GetSortTagData(Tag, Sorted, SortField, SortedHow);
}

void frmKonfiguratorEx::SetSortTagData(QString& Tag, bool Sorted, const QString& SortField,
                                       const QString& SortedHow)
{
    m_panes.SetSortTagData(Tag, Sorted, SortField, SortedHow);
}

void frmKonfiguratorEx::DataUpdate(int DataIndex, const QString& ItemToBeSelected, bool Unsort)
{
    m_panes.DataUpdate(DataIndex, ItemToBeSelected, Unsort);
}

// line records which step was running, so the error message can name it.
bool frmKonfiguratorEx::CreateListView(QString& ErrText)
{
    ErrText.clear();
    int line = 0;
    try {
        line = 3;
        const QStringList captions = {S(52030), S(52031), S(52032), S(CeneDinarske ? 52033 : 52034),
                                      S(52035)};
        m_listView->setColumnCount(ColumnCount);
        m_listView->setHeaderLabels(captions);
        for (int c = 0; c < ColumnCount; ++c)
            m_listView->headerItem()->setData(c, KeyRole, columnKeys().at(c));
        // Columns 3 and 4 hold numbers and are right-aligned.
        m_listView->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        m_listView->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        line = 4;
        const QStringList widths = SettingsStore::read(Section, QStringLiteral("LVWColumnWidths"),
                                                       QStringLiteral("1440;1440;1440;1440;1440"))
                                       .split(QLatin1Char(';'));
        // More stored widths than columns throws only after the first ColumnCount widths are
        // applied.
        for (int k = 0; k < widths.size(); ++k) {
            if (k >= ColumnCount)
                throw std::out_of_range("Index out of bounds");
            m_listView->header()->resizeSection(k, m_widths.read(k, widths.at(k)));
        }
        // The stored column order: each column's place from the left, counted from 1.
        line = 5;
        const QStringList positions =
            SettingsStore::read(Section, QStringLiteral("LVWColumnPositions"),
                                QStringLiteral("1;2;3;4;5"))
                .split(QLatin1Char(';'));
        QList<int> wanted;
        // wanted[logical] is that column's place from the left, counted from 0. For example,
        // "2;1;3;4;5" gives [1,0,2,3,4], so the loop moves logical column 1 to place 0.
        for (int k = 0; k < positions.size() && k < ColumnCount; ++k)
            wanted << positions.at(k).trimmed().toInt() - 1;
        for (int v = 0; v < ColumnCount; ++v) {
            const int logical = int(wanted.indexOf(v));
            // A column whose place is not listed keeps where it is.
            if (logical >= 0)
                m_listView->header()->moveSection(m_listView->header()->visualIndex(logical), v);
        }
        // Too many positions are reported only after the order is applied.
        if (positions.size() > ColumnCount)
            throw std::out_of_range("Index out of bounds");
        return true;
    } catch (const std::exception& e) {
        ErrText = S(52013) + CrLf + CrLf + QStringLiteral("[35600] ") + errorDescription(e) + CrLf +
                  QStringLiteral("Linija koda: %1").arg(line);
        return false;
    }
}

// A current item that is not selected counts as no selection (-1); the lists can keep a current
// item after clearSelection.
int frmKonfiguratorEx::selectedRow(int index) const
{
    QListWidget* list = m_list[index];
    QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->row(item) : -1;
}

qint64 frmKonfiguratorEx::selectedId(int index) const
{
    const int row = selectedRow(index);
    // The row's ID is read from KeyRole; -1 means no selection.
    return row >= 0 ? m_list[index]->item(row)->data(KeyRole).toLongLong() : -1;
}

QString frmKonfiguratorEx::selectedText(int index) const
{
    const int row = selectedRow(index);
    return row >= 0 ? m_list[index]->item(row)->text() : QString();
}

// m_programmatic is a counter, not a flag, so nested calls stay marked. While it is nonzero the
// currentRowChanged handler ignores the row change.
void frmKonfiguratorEx::selectRow(int index, int row, bool toTop)
{
    ++m_programmatic;
    QListWidget* list = m_list[index];
    if (row < 0 || row >= list->count()) {
        list->setCurrentRow(-1);
        list->clearSelection();
    } else {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row), toTop ? QAbstractItemView::PositionAtTop
                                                  : QAbstractItemView::EnsureVisible);
    }
    --m_programmatic;
}

QTreeWidgetItem* frmKonfiguratorEx::selectedProduct() const
{
    QTreeWidgetItem* item = m_listView->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

// The product table's currentItemChanged handler uses the same counter.
void frmKonfiguratorEx::selectProduct(QTreeWidgetItem* item)
{
    ++m_programmatic;
    if (item) {
        m_listView->setCurrentItem(item);
        m_listView->scrollToItem(item);
    } else {
        m_listView->setCurrentItem(nullptr);
        m_listView->clearSelection();
    }
    --m_programmatic;
}

// Codes: 0 and 1 for the lists, 10 and 11 for their search boxes, 2 for the products, 12 for the
// note box, -1 for anything else. ToolbarUpdate uses focus % 10 to get from a search box to its
// list.
int frmKonfiguratorEx::focusedControl() const
{
    const QWidget* f = focusWidget();
    for (int i = 0; i < 2; ++i) {
        if (f == m_list[i])
            return i;
        if (f == m_search[i])
            return 10 + i;
    }
    if (f == m_listView)
        return 2;
    if (f == NoteBox)
        return 12;
    return -1;
}

void frmKonfiguratorEx::setSearchText(int index, const QString& text)
{
    // The next change of the box is the window's own: no search. A text that does not
    // change raises no change, so the flag is set only when it will be cleared.
    if (m_search[index]->text() == text)
        return;
    SuppressSearch = true;
    m_search[index]->setText(text);
}

// The key-to-row map is cleared with the rows, so no stale item stays reachable through it.
void frmKonfiguratorEx::clearProducts()
{
    ++m_programmatic;
    m_listView->clear();
    m_rowByKey.clear();
    --m_programmatic;
    NoteBox->clear();
}

QIcon frmKonfiguratorEx::image(const QString& key) const
{
    return ImageList1.value(key);
}

// ---------------------------------------------------------------------------------
// Pane interaction

bool frmKonfiguratorEx::List1_Click(int index)
{
    // This pane's count becomes the status text and the new default.
    SetStatusText(m_countText[index], true);
    // The search box shows the selected name.
    const QString text = selectedText(index);
    setSearchText(index, text);
    // The products reload only for a new selection, and not for a manufacturer while all
    // manufacturers are shown.
    if (text == LastListText[index])
        return false;
    LastListText[index] = text;
    if (index == 1 && PrikaziSveProizvodjace)
        return false;
    DataUpdate(2, {}, false);
    return true;
}

void frmKonfiguratorEx::List1_GotFocus(int index)
{
    // The count is shown but does not become the default; only a click remembers it.
    SetStatusText(m_countText[index], false);
    ModeCaption = S(index == 0 ? 52020 : 52021);
    ModeIconKey = QStringLiteral("zoom");
    SetStatusPanelIcon();
    ToolbarUpdate();
}

// The menu is rebuilt from the stored list-menu template each time, and its entries are enabled
// for this list's rows, selection and sort. Errors from the menu component are shown rather than
// passed on.
void frmKonfiguratorEx::List1_MouseDown(int index, const QPoint& pos)
{
    try {
        QListWidget* list = m_list[index];
        const bool rows = list->count() > 0;
        const bool selection = selectedRow(index) >= 0;
        bool sorted = false;
        QString field, how;
        GetSortTagData(m_tag[index], sorted, field, how);
        cP->RestoreMenu(ListMenu);
        cP->SetMenuItemCaption(1, S(index == 0 ? 52050 : 52051));
        auto enable = [this](const char* key, bool on) {
            cP->SetMenuItemEnabled(cP->FindMenuItem(QString::fromLatin1(key)), on);
        };
        enable("edit", rows && selection);
        enable("delete", rows && selection);
        enable("delall", rows);
        // Ascending is offered unless the list is already sorted that way; descending below
        // follows the same rule.
        enable("asc", rows && !(sorted && how == Asc));
        enable("desc", rows && !(sorted && how == Desc));
        enable("unsort", rows && sorted);
        cP->ShowMenuAt(list->viewport()->mapTo(this, pos));
    } catch (const std::exception& e) {
        msgBox(errorText(e), MsgIcon::Critical);
    }
}

// Clicking the sorted column flips its direction; any other column sorts ascending. For example,
// names ascending then a click on names gives names descending. The selected product is kept by
// its key through the reload.
void frmKonfiguratorEx::ListView1_ColumnClick(int column)
{
    if (m_listView->topLevelItemCount() == 0)
        return;
    const QString key = columnKeys().value(column);
    bool sorted = false;
    QString field, how;
    GetSortTagData(m_tag[2], sorted, field, how);
    if (key != field)
        how = Asc;
    else
        how = how != Asc ? Asc : Desc;
    SetSortTagData(m_tag[2], true, key, how);
    QTreeWidgetItem* item = selectedProduct();
    DataUpdate(2, item ? item->data(0, KeyRole).toString() : QString(), false);
}

void frmKonfiguratorEx::ListView1_GotFocus()
{
    SetStatusText(m_countText[2], true);
    ModeIconKey = QStringLiteral("zoom");
    ModeCaption = S(52022);
    SetStatusPanelIcon();
    ToolbarUpdate();
}

// No item clears the remembered note and unit but leaves the box's text. Otherwise the item's tag
// is split into note and unit, and the box shows the note, or column 2's text when the note is
// empty.
void frmKonfiguratorEx::ListView1_ItemClick(QTreeWidgetItem* item)
{
    if (!item) {
        m_currentNote.clear();
        m_currentUnit.clear();
        return;
    }
    m_panes.SplitItemTag(item->data(0, TagRole).toString(), m_currentNote, m_currentUnit);
    NoteBox->setPlainText(!m_currentNote.isEmpty() ? m_currentNote : item->text(2));
}

// Shared by the right-click menu and Ctrl+P, so both offer a command in the same cases.
void frmKonfiguratorEx::prepareProductMenu()
{
    const bool rows = m_listView->topLevelItemCount() > 0;
    const bool selection = selectedProduct() != nullptr;
    bool sorted = false;
    QString field, how;
    GetSortTagData(m_tag[2], sorted, field, how);
    cP->RestoreMenu(ProductMenu);
    auto enable = [this](const char* key, bool on) {
        cP->SetMenuItemEnabled(cP->FindMenuItem(QString::fromLatin1(key)), on);
    };
    enable("lvedit", rows && selection);
    enable("lvdelete", rows && selection);
    enable("lvdelall", rows);
    enable("lvprint", rows);
    enable("lvunsort", rows && sorted);
}

void frmKonfiguratorEx::ListView1_MouseDown(const QPoint& pos)
{
    try {
        prepareProductMenu();
        cP->ShowMenuAt(m_listView->viewport()->mapTo(this, pos));
    } catch (const std::exception& e) {
        msgBox(errorText(e), MsgIcon::Critical);
    }
}

// A right click first selects the row under the pointer, as a left click would. A press on empty
// space or on the already selected row changes nothing.
void frmKonfiguratorEx::clickRowAt(int pane, const QPoint& pos)
{
    if (pane == 2) {
        m_listView->setFocus(Qt::MouseFocusReason);
        QTreeWidgetItem* item = m_listView->itemAt(pos);
        if (!item || item == selectedProduct())
            return;
        selectProduct(item);
        ListView1_ItemClick(item);
        return;
    }
    QListWidget* list = m_list[pane];
    list->setFocus(Qt::MouseFocusReason);
    QListWidgetItem* item = list->itemAt(pos);
    if (!item || list->row(item) == selectedRow(pane))
        return;
    selectRow(pane, list->row(item), false);
    List1_Click(pane);
}

// Each typed change clears the list's selection and the products, then completes the text from the
// first entry that starts with it, ignoring case. For example, with "Bolts" listed and "bo" typed,
// the box shows "bolts" with "lts" selected, so the next key replaces the suggestion.
void frmKonfiguratorEx::Text1_Change(int index)
{
    // A text the program put in itself starts no search.
    if (SuppressSearch) {
        SuppressSearch = false;
        return;
    }
    QListWidget* list = m_list[index];
    QLineEdit* box = m_search[index];
    // Typing drops the selection and its products, unless all manufacturers are shown.
    if (selectedRow(index) >= 0 && !PrikaziSveProizvodjace) {
        selectRow(index, -1, false);
        clearProducts();
    }
    // An empty text matches nothing.
    const QString typed = box->text();
    if (typed.isEmpty())
        return;
    int found = -1;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text().startsWith(typed, Qt::CaseInsensitive)) {
            found = r;
            break;
        }
    // No match: the text stays as typed.
    if (found < 0)
        return;
    const QString entry = list->item(found)->text();
    // An exact match is selected only after the keystroke is handled. The row is checked again,
    // since the list may have changed in between.
    if (entry.size() == typed.size()) {
        // Selected once the keystroke is handled; no click follows.
        QTimer::singleShot(0, this, [this, index, found] {
            if (found < m_list[index]->count())
                selectRow(index, found, false);
        });
        return;
    }
    // The rest of the entry is put in, selected, so the next key replaces it.
    const QString rest = entry.right(entry.size() - typed.size());
    // The completed text raises its own change, and that change must start no search.
    SuppressSearch = true;
    box->setText(typed + rest);
    box->setSelection(int(typed.size()), int(rest.size()));
    // A row number instead of a name, so the next click on a row reloads the products unless the
    // row's name is that same number.
    LastListText[index] = QString::number(found);
    list->scrollToItem(list->item(found), QAbstractItemView::PositionAtTop);
}

// Index 2 is the note box; it counts as the product pane.
void frmKonfiguratorEx::Text1_GotFocus(int index)
{
    if (index < 2) {
        // A single space blanks the panel without falling back to the default text.
        SetStatusText(QStringLiteral(" "), false);
        ModeIconKey = QStringLiteral("type");
        ModeCaption = S(52024);
    } else {
        SetStatusText(m_countText[2], true);
        ModeCaption = S(52022);
        ModeIconKey = QStringLiteral("zoom");
    }
    SetStatusPanelIcon();
    ToolbarUpdate();
}

// ---------------------------------------------------------------------------------
// Commands

bool frmKonfiguratorEx::CreateMenu(QString& ErrText)
{
    ErrText.clear();
    int line = 0;
    QString lastError;
    struct Entry
    {
        int caption; ///< 0: a separator
        const char* accel;
        const char* icon;
        const char* key;
    };
    auto build = [&](int step, const QList<Entry>& entries, const QString& heading,
                     const QString& menuKey) {
        try {
            line = step;
            cP->ClearMenuItems();
            cP->AddMenuItem(heading, -1, {});
            for (const Entry& e : entries) {
                QString caption = e.caption ? S(e.caption) : QStringLiteral("-");
                // Text after a tab shows as the entry's shortcut.
                if (*e.accel)
                    caption += QLatin1Char('\t') + QString::fromLatin1(e.accel);
                cP->AddMenuItem(
                    caption, *e.icon ? int(m_imageKeys.indexOf(QString::fromLatin1(e.icon))) : -1,
                    QString::fromLatin1(e.key));
            }
            cP->StoreMenu(menuKey);
        } catch (const std::exception& e) {
            lastError = errorText(e);
        }
    };
    build(2,
          {{52053, "Ctrl+N", "new", "new"},
           {52054, "", "edit", "edit"},
           {0, "", "", ""},
           {52055, "Del", "delete", "delete"},
           {52056, "Shift+Del", "delall", "delall"},
           {0, "", "", ""},
           {52057, "", "asc", "asc"},
           {52058, "", "desc", "desc"},
           {0, "", "", ""},
           {52059, "F8", "unsort", "unsort"},
           {0, "", "", ""},
           {52060, "F5", "refresh", "refresh"}},
          S(52050), ListMenu);
    build(3,
          {{52053, "Ctrl+N", "new", "lvnew"},
           {52054, "", "edit", "lvedit"},
           {0, "", "", ""},
           {52055, "Del", "delete", "lvdelete"},
           {52056, "Shift+Del", "delall", "lvdelall"},
           {0, "", "", ""},
           {52061, "Ctrl+P", "print", "lvprint"},
           {0, "", "", ""},
           {52059, "F8", "unsort", "lvunsort"},
           {0, "", "", ""},
           {52060, "F5", "refresh", "lvrefresh"}},
          S(52052), ProductMenu);
    if (lastError.isEmpty())
        return true;
    ErrText =
        lastError +
        QStringLiteral(" Prog. linija: %1; frmKonfiguratorEx -> CreateMenu procedura.").arg(line);
    return false;
}

void frmKonfiguratorEx::cP_Click(int itemNumber)
{
    const QString key = cP->MenuItemKey(itemNumber);
    // Keys starting with "lv" come from the product menu; the rest come from the list menu.
    if (key.startsWith(QLatin1String("lv"))) {
        if (key == QLatin1String("lvnew"))
            AddNewProduct();
        else if (key == QLatin1String("lvedit"))
            EditProduct();
        else if (key == QLatin1String("lvdelete"))
            DeleteProduct();
        else if (key == QLatin1String("lvdelall"))
            DeleteAllProduct();
        else if (key == QLatin1String("lvprint"))
            printDialog();
        else if (key == QLatin1String("lvunsort"))
            RefreshProduct(true);
        else if (key == QLatin1String("lvrefresh"))
            RefreshProduct(false);
        return;
    }
    if (key == QLatin1String("new"))
        AddNewGrpMft();
    else if (key == QLatin1String("edit"))
        EditGrpMft();
    else if (key == QLatin1String("delete"))
        DeleteGrpMft();
    else if (key == QLatin1String("delall"))
        DeleteAllGrpMft();
    else if (key == QLatin1String("asc"))
        m_panes.SortList(1, false);
    else if (key == QLatin1String("desc"))
        m_panes.SortList(2, false);
    else if (key == QLatin1String("unsort"))
        m_panes.SortList(3, false);
    else if (key == QLatin1String("refresh"))
        m_panes.SortList(0, false);
}

void frmKonfiguratorEx::cP_ItemHighlight(int itemNumber, bool enabled, bool)
{
    static const QHash<QString, int> hints = {
        {QStringLiteral("new"), 10511},      {QStringLiteral("edit"), 10512},
        {QStringLiteral("delete"), 10513},   {QStringLiteral("delall"), 10514},
        {QStringLiteral("lvprint"), 10515},  {QStringLiteral("refresh"), 10516},
        {QStringLiteral("unsort"), 10517},   {QStringLiteral("lvnew"), 10519},
        {QStringLiteral("lvedit"), 10520},   {QStringLiteral("lvdelete"), 10521},
        {QStringLiteral("lvdelall"), 10522}, {QStringLiteral("lvrefresh"), 10523},
        {QStringLiteral("lvunsort"), 10524}, {QStringLiteral("asc"), 10525},
        {QStringLiteral("desc"), 10526}};
    // Disabled entries and keys without a hint blank the status text.
    const int id = enabled ? hints.value(cP->MenuItemKey(itemNumber), 0) : 0;
    SetStatusText(id ? S(id) : QStringLiteral(" "), false);
}

void frmKonfiguratorEx::Toolbar1_ButtonClick(const QString& key)
{
    // Only "new" looks at the search boxes. Every other command uses the groups or manufacturers
    // list only when that list has the focus; any other focus, search boxes included, goes to the
    // products.
    const int focus = focusedControl();
    const bool onList = focus == 0 || focus == 1;
    if (key == QLatin1String("new")) {
        if (onList || focus == 10 || focus == 11)
            AddNewGrpMft();
        else if (focus == 2 || focus == 12)
            AddNewProduct();
    } else if (key == QLatin1String("edit")) {
        onList ? EditGrpMft() : EditProduct();
    } else if (key == QLatin1String("delete")) {
        onList ? DeleteGrpMft() : DeleteProduct();
    } else if (key == QLatin1String("delall")) {
        onList ? DeleteAllGrpMft() : DeleteAllProduct();
    } else if (key == QLatin1String("refresh")) {
        onList ? m_panes.SortList(0, false) : RefreshProduct(false);
    } else if (key == QLatin1String("unsort")) {
        onList ? m_panes.SortList(3, false) : RefreshProduct(true);
    } else if (key == QLatin1String("print")) {
        printDialog();
    } else if (key == QLatin1String("help")) {
        msgBox(S(52014), MsgIcon::Information);
    }
}

// The bounds are strict, so the button's edge pixels count as outside; a disabled button also
// shows a blank.
void frmKonfiguratorEx::Toolbar1_MouseMove(const QPoint& pos)
{
    // Strictly inside an enabled button: its hint; anywhere else a blank.
    for (QAction* a : Toolbar1->actions()) {
        QWidget* w = Toolbar1->widgetForAction(a);
        if (a->isSeparator() || !w)
            continue;
        const QRect r = w->geometry();
        if (r.left() < pos.x() && pos.x() < r.left() + r.width() && r.top() < pos.y() &&
            pos.y() < r.top() + r.height()) {
            if (a->isEnabled()) {
                SetStatusText(a->data().toString(), false);
                return;
            }
            break;
        }
    }
    SetStatusText(QStringLiteral(" "), false);
}

// IDs are passed only for selected rows, so -1 means no filter. While the price list is laid out,
// the progress bar takes the mode picture's place; once it is done, the bar is hidden and reset.
void frmKonfiguratorEx::printDialog()
{
    auto dlg = std::make_unique<frmKonfigPrint>(this);
    dlg->IDGrupe = selectedRow(0) >= 0 ? int(selectedId(0)) : -1;
    dlg->IDProizvodjaca = selectedRow(1) >= 0 ? int(selectedId(1)) : -1;
    // Laying the price list out shows its progress in the status bar's progress panel.
    dlg->Progress = [this](int done, int total) {
        if (done < total) {
            Picture1[5]->hide();
            ProgressBar1->setRange(0, total);
            ProgressBar1->setValue(done);
            ProgressBar1->show();
        } else {
            ProgressBar1->hide();
            ProgressBar1->setValue(0);
            Picture1[5]->show();
        }
    };
    Prompter::instance().execDialog(dlg.get());
    dlg.reset();
    // Restored again once the dialog is gone, in case the last progress call left the bar showing.
    ProgressBar1->hide();
    Picture1[5]->show();
}

// New, refresh and help stay enabled. The other buttons follow the rows, selection and sort of the
// pane or search box with focus; with no pane focused, all of them are off.
void frmKonfiguratorEx::ToolbarUpdate()
{
    const int focus = focusedControl();
    bool rows = false, selection = false, sorted = false, print = false;
    QString field, how;
    if (focus == 0 || focus == 1 || focus == 10 || focus == 11) {
        const int i = focus % 10;
        rows = m_list[i]->count() >= 1;
        selection = selectedRow(i) >= 0;
        GetSortTagData(m_tag[i], sorted, field, how);
    } else if (focus == 2 || focus == 12) {
        rows = m_listView->topLevelItemCount() >= 1;
        selection = selectedProduct() != nullptr;
        GetSortTagData(m_tag[2], sorted, field, how);
        print = true;
    }
    auto set = [this](const char* key, bool on) {
        if (QAction* a = Toolbar1->findChild<QAction*>(QString::fromLatin1(key)))
            a->setEnabled(on);
    };
    set("edit", rows && selection);
    set("delete", rows && selection);
    set("delall", rows);
    set("print", print && rows);
    set("unsort", rows && sorted);
}

// A true result consumes the key; false lets it go on to the focused control.
bool frmKonfiguratorEx::Form_KeyDown(QObject* watched, int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(watched);
    const int focus = focusedControl();
    const bool onList = focus == 0 || focus == 1;
    const bool withShift = shift & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Delete:
        if (onList)
            withShift ? DeleteAllGrpMft() : DeleteGrpMft();
        else if (focus == 2)
            withShift ? DeleteAllProduct() : DeleteProduct();
        // The key still reaches the control after the delete.
        return false;
    case Qt::Key_F5:
        if (onList)
            m_panes.SortList(0, false);
        else if (focus == 2)
            RefreshProduct(false);
        return false;
    case Qt::Key_F8:
        if (onList)
            m_panes.SortList(3, false);
        else if (focus == 2)
            RefreshProduct(true);
        return false;
    case Qt::Key_N:
        if (shift & Qt::ControlModifier) {
            onList ? AddNewGrpMft() : AddNewProduct();
            // Ctrl+N is consumed; plain N still reaches the control for typing.
            return true;
        }
        return false;
    case Qt::Key_P:
        // The product menu shows Ctrl+P beside its print command: the key runs it,
        // from any pane, when the menu would offer it.
        if (shift & Qt::ControlModifier) {
            try {
                prepareProductMenu();
                return cP->ClickByShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key_P));
            } catch (const std::exception& e) {
                msgBox(errorText(e), MsgIcon::Critical);
                return true;
            }
        }
        return false;
    case Qt::Key_Escape:
        if (focus == 10 || focus == 11) {
            // A search box with text is cleared by the first Escape, and the next one closes the
            // window. In the note box Escape is consumed without closing.
            if (!m_search[focus - 10]->text().isEmpty()) {
                m_search[focus - 10]->setText(QString());
                return true;
            }
            reject();
            return true;
        }
        if (focus != 12)
            reject();
        return true;
    case Qt::Key_Backspace:
        // Drops the selection and its products. The key still reaches the box, and the change it
        // makes starts no search; the "-1" makes the next click reload.
        if (focus == 10 || focus == 11) {
            const int i = focus - 10;
            SuppressSearch = true;
            selectRow(i, -1, false);
            LastListText[i] = QStringLiteral("-1");
            clearProducts();
        }
        return false;
    case Qt::Key_Down:
        if (focus == 10 || focus == 11) {
            const int i = focus - 10;
            const QString typed = m_search[i]->text();
            int found = -1;
            // An empty text matches nothing here either.
            for (int r = 0; !typed.isEmpty() && r < m_list[i]->count(); ++r)
                if (m_list[i]->item(r)->text().startsWith(typed, Qt::CaseInsensitive)) {
                    found = r;
                    break;
                }
            selectRow(i, found, false);
            m_list[i]->setFocus();
            // The products reload only for a match, and not for a manufacturer while all
            // manufacturers are shown.
            if (found >= 0 && (i == 0 || !PrikaziSveProizvodjace))
                List1_Click(i);
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused control never sees Enter: it hands the product over.
        TrebovanjeExecute();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------
// Events

bool frmKonfiguratorEx::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Seen once, at the focused control (an ignored key travels on to its parents).
        if (watched == focusWidget() && Form_KeyDown(watched, ke->key(), ke->modifiers()))
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (type == QEvent::Resize) {
        // Only panes 0 to 4 are laid out here; CreateStatusBar sizes pane 5 inside the progress
        // panel.
        for (int i = 0; i < 5; ++i)
            if (watched == Picture1[i])
                Picture1_Resize(i);
    }
    if (type == QEvent::FocusIn) {
        for (int i = 0; i < 2; ++i) {
            if (watched == m_list[i])
                List1_GotFocus(i);
            if (watched == m_search[i])
                Text1_GotFocus(i);
        }
        if (watched == m_listView)
            ListView1_GotFocus();
        if (watched == NoteBox)
            Text1_GotFocus(2);
    }
    if (type == QEvent::MouseButtonDblClick) {
        // Handled where it lands: a label would pass the event on to the picture it
        // lies on, and the toggle would flip twice.
        for (int i = 0; i < 6; ++i)
            if (watched == Picture1[i] || (i >= 3 && watched == Label1[i - 3])) {
                Picture1_DblClick(i);
                return true;
            }
    }
    if (type == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        for (int i = 0; i < 2; ++i)
            if (watched == m_list[i]->viewport() && me->button() == Qt::RightButton) {
                clickRowAt(i, me->position().toPoint());
                List1_MouseDown(i, me->position().toPoint());
                return true;
            }
        if (watched == m_listView->viewport()) {
            if (me->button() == Qt::RightButton) {
                clickRowAt(2, me->position().toPoint());
                ListView1_MouseDown(me->position().toPoint());
                return true;
            }
            // Records where the press happened and which product it hit; a drag may start only
            // from that product.
            if (me->button() == Qt::LeftButton) {
                m_dragPressed = true;
                m_dragStart = me->position().toPoint();
                QTreeWidgetItem* pressed = m_listView->itemAt(m_dragStart);
                m_dragKey = pressed ? pressed->data(0, KeyRole).toString() : QString();
            }
        }
    }
    if (type == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (watched == m_listView->viewport()) {
            // An empty text brings back the default status text.
            SetStatusText({}, false);
            if (m_dragging) {
                dragMove(me->globalPosition().toPoint());
                return true;
            }
            // While the button that pressed on the list is down the selection stays on
            // the row pressed on: the list never sees these moves. A drag starts with
            // the left button alone and carries that product, the selected one, when
            // it is not shown with stock 0; from any other, nothing is dragged.
            if (m_dragPressed && (me->buttons() & Qt::LeftButton)) {
                QTreeWidgetItem* item = selectedProduct();
                double stock = 0;
                if (me->buttons() == Qt::LeftButton && item && !m_dragKey.isEmpty() &&
                    item->data(0, KeyRole).toString() == m_dragKey &&
                    (me->position().toPoint() - m_dragStart).manhattanLength() >=
                        QApplication::startDragDistance() &&
                    Formats::parseNumber(item->text(4), stock) && stock != 0) {
                    m_dragging = true;
                    m_dragIcon = QStringLiteral("drag");
                    QApplication::setOverrideCursor(dragCursor(image(m_dragIcon)));
                }
                return true;
            }
        } else if (watched->isWidgetType() &&
                   (Toolbar1->isAncestorOf(static_cast<QWidget*>(watched)) ||
                    watched == Toolbar1)) {
            Toolbar1_MouseMove(
                static_cast<QWidget*>(watched)->mapTo(Toolbar1, me->position().toPoint()));
        } else {
            SetStatusText({}, false);
        }
    }
    if (type == QEvent::MouseButtonRelease && watched == m_listView->viewport()) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The press flag is cleared on every release, whatever follows.
        const bool pressed = std::exchange(m_dragPressed, false);
        if (m_dragging) {
            dragEnd(me->globalPosition().toPoint());
            return true;
        }
        // Released away from the row pressed on: the list would select there (or
        // nothing); the selection stays on the row pressed on.
        QTreeWidgetItem* under = m_listView->itemAt(me->position().toPoint());
        const QString key = under ? under->data(0, KeyRole).toString() : QString();
        // For example, a press on row A released on row B is consumed, so the table never selects
        // B.
        if (pressed && key != std::exchange(m_dragKey, QString()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------
// Dragging a product to the parts list

bool frmKonfiguratorEx::insideParentList(const QPoint& g) const
{
    if (!frmParent || !m_parentWindow)
        return false;
    QTreeWidget* list = frmParent->ListView1();
    if (!list || !list->isVisible())
        return false;
    const QPoint origin = list->mapToGlobal(QPoint(0, 0));
    const int left = origin.x(), top = origin.y();
    return left < g.x() && g.x() < left + list->width() && top < g.y() &&
           g.y() < top + list->height();
}

// The icon shows "drag" over this window's product viewport or over the parent's list. Elsewhere
// on either window it shows "nodrop"; outside both it is empty, which gives the forbidden cursor.
// The cursor is replaced only when the icon changes.
void frmKonfiguratorEx::dragMove(const QPoint& g)
{
    QString icon;
    const QRect lv(m_listView->viewport()->mapToGlobal(QPoint(0, 0)),
                   m_listView->viewport()->size());
    if (frameGeometry().contains(g))
        icon = lv.contains(g) ? QStringLiteral("drag") : QStringLiteral("nodrop");
    else if (m_parentWindow && m_parentWindow->frameGeometry().contains(g))
        icon = insideParentList(g) ? QStringLiteral("drag") : QStringLiteral("nodrop");
    if (icon != m_dragIcon) {
        m_dragIcon = icon;
        QApplication::changeOverrideCursor(dragCursor(image(icon)));
    }
}

void frmKonfiguratorEx::dragEnd(const QPoint& g)
{
    m_dragging = false;
    m_dragPressed = false;
    m_dragIcon.clear();
    const QString dragged = std::exchange(m_dragKey, QString());
    QApplication::restoreOverrideCursor();
    // Only a drop strictly inside the parent's list requisitions, and only the product
    // the drag started on; a drop on this window (which lies over the parent) or
    // anywhere else does nothing.
    QTreeWidgetItem* item = selectedProduct();
    // The drop point must lie outside this window's frame, because this window covers part of the
    // parent.
    if (!frameGeometry().contains(g) && insideParentList(g) && item &&
        item->data(0, KeyRole).toString() == dragged)
        TrebovanjeExecute();
}

// Requires a parent and a selected row that is a ProductItem. For example, a row with ID 42 goes
// over under the key "K42".
void frmKonfiguratorEx::TrebovanjeExecute()
{
    const auto* item = dynamic_cast<const ProductItem*>(selectedProduct());
    if (!frmParent || !item)
        return;
    // The product goes over with the numbers the row was filled with: its texts are
    // rounded for the eye and would not read back as the stock stored.
    const ProductRow& row = item->row();
    ShownProduct p;
    p.id = row.id;
    p.key = QLatin1Char('K') + QString::number(row.id);
    p.manufacturer = row.proizvodjac;
    p.name = row.naziv;
    p.description = row.opis;
    p.shownPrice = row.cena1;
    p.shownStock = row.stanje;
    p.unit = row.jm;
    // The group is the groups list's current item, whether or not it is selected.
    if (QListWidgetItem* group = m_list[0]->currentItem())
        p.group = group->text();
    frmParent->Trebovanje(*this, p);
}

// ---------------------------------------------------------------------------------
// Maintenance, done by the component the window hosts

void frmKonfiguratorEx::AddNewGrpMft()
{
    m_maintenance.AddNewGrpMft();
}

void frmKonfiguratorEx::EditGrpMft()
{
    m_maintenance.EditGrpMft();
}

void frmKonfiguratorEx::DeleteGrpMft()
{
    m_maintenance.DeleteGrpMft();
}

void frmKonfiguratorEx::DeleteAllGrpMft()
{
    m_maintenance.DeleteAllGrpMft();
}

void frmKonfiguratorEx::AddNewProduct()
{
    m_maintenance.AddNewProduct();
}

void frmKonfiguratorEx::EditProduct()
{
    m_maintenance.EditProduct();
}

void frmKonfiguratorEx::DeleteProduct()
{
    m_maintenance.DeleteProduct();
}

void frmKonfiguratorEx::DeleteAllProduct()
{
    m_maintenance.DeleteAllProduct();
}

// The selected product is kept by key. With bUnsort, the sort tag goes back to the default product
// sort before the reload, and the reload also drops any column sort. The table gets the focus back
// when it is visible.
void frmKonfiguratorEx::RefreshProduct(bool bUnsort)
{
    QTreeWidgetItem* item = selectedProduct();
    const QString key = item ? item->data(0, KeyRole).toString() : QString();
    if (bUnsort)
        m_tag[2] = SortTag::DefaultProducts;
    DataUpdate(2, key, bUnsort);
    if (m_listView->isVisible())
        m_listView->setFocus();
}
