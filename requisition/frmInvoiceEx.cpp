/*
 * A window that lists the parts requisitioned for one service, with a trailing total row, and lets
 * the user sort by any column, return one or every row to stock, refresh, unsort, print and open
 * the catalogue. The constructor builds the toolbar, the list, the status bar, the wait label and
 * the data control, then Form_Load restores the window's place, the columns and the stored sort
 * tag. The first show calls UpdateDATA, which builds the sort tag and the SELECT, refreshes the
 * data control and calls FillListView to turn the records into PartItem rows plus the "total" row.
 * Every change made through the window ends in TrebovanjeRefresh, which reads the list again. The
 * sort state lives in Sorted, SortField and SortedHow, the data control's Tag mirrors it and is
 * saved on unload, and m_contents holds what the last fill read.
 */
#include "requisition/frmInvoiceEx.h"
#include "requisition/ListColumns.h"

#include "catalogue/core/SortTag.h"
#include "catalogue/frmKonfiguratorEx.h"
#include "data/DbError.h"
#include "money/Decimal.h"
#include "requisition/Trebovanje.h"
#include "requisition/core/Requisition.h"
#include "requisition/frmTrebovanjeError.h"
#include "resources/StringTable.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/OnDemandItem.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// This is the settings section under which the window's place, column layout and sort tag are
// stored.
const QString Section = QStringLiteral("frmInvoiceEx");
// This tag is used when no sort tag is stored or the stored one is empty.
const QString DefaultTag = QStringLiteral("0Proizvodjac0");
// Column 0 of each row carries the row's key under KeyRole ("total" for the total row) and its
// unit under TagRole.
constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;

// A sort tag that cannot be read, said in the list's own words.
void sortTagUnread(const QString& tag, const SortTag::Failure& why)
{
    // The message has the same layout as UpdateDATA's failure message, with 1 where that message
    // puts its step number.
    Prompter::instance().message(
        StringTable::text(53025) +
            QStringLiteral("\r\n\r\n[%1] %2\r\n").arg(why.number).arg(why.description) +
            StringTable::text(53030) + QStringLiteral("1"),
        QStringLiteral("frmInvoiceEx -> GetSortTagData(%1)").arg(tag), MsgIcon::Exclamation,
        MsgButtons::Ok, MsgResult::Ok);
}

// The icon is a 16-pixel transparent pixmap with a rounded square inset by one pixel and a bold
// white 10-pixel letter centred on it.
QIcon drawnIcon(QColor color, const QString& letter)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pm);
}

/// A requisition row of the list: it shows the row as the fill read it, making each
/// value only when the view (or a reader) asks for it. A value set on the row later
/// wins.
class PartItem : public OnDemandItem
{
public:
    PartItem(const PartsList::Row& row, const QIcon& icon) : m_row(row), m_icon(icon) {}

protected:
    // Columns 0 to 7 show manufacturer, group, name, description, serial, price, quantity and
    // subtotal; anything past column 7 is empty.
    QVariant made(int column, int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (column) {
            case 0:
                return m_row.manufacturer;
            case 1:
                return m_row.group;
            case 2:
                return m_row.name;
            case 3:
                return m_row.description;
            case 4:
                return m_row.serial;
            case 5:
                return m_row.price;
            case 6:
                return m_row.quantity;
            case 7:
                return m_row.subtotal;
            default:
                return {};
            }
        case Qt::DecorationRole:
            return column == 0 ? QVariant(m_icon) : QVariant();
        case Qt::TextAlignmentRole:
            // Price, quantity and subtotal (columns 5 to 7) are right-aligned, matching the header
            // set up in CreateListView.
            return column >= 5 && column < 8 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                             : QVariant();
        case KeyRole:
            return column == 0 ? QVariant(m_row.key) : QVariant();
        case TagRole:
            return column == 0 ? QVariant(m_row.unit) : QVariant();
        default:
            return {};
        }
    }

private:
    PartsList::Row m_row;
    QIcon m_icon;
};

} // namespace

frmInvoiceEx::frmInvoiceEx(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmInvoiceEx"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowTitle(StringTable::text(53031));
    setSizeGripEnabled(true);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle* st = style();
    // An entry with a null key becomes a separator. Each button's hint is the string after its
    // caption, so "delete" takes its caption from 53043 and its status-bar hint from 53044.
    const struct
    {
        const char* key;
        int caption;
        QIcon icon;
    } buttons[] = {
        {"konfig", 53041, st->standardIcon(QStyle::SP_FileDialogContentsView)},
        {nullptr, 0, {}},
        {"delete", 53043, st->standardIcon(QStyle::SP_DialogDiscardButton)},
        {"delall", 53045, st->standardIcon(QStyle::SP_TrashIcon)},
        {nullptr, 0, {}},
        {"refresh", 53047, st->standardIcon(QStyle::SP_BrowserReload)},
        {nullptr, 0, {}},
        {"print", 53049, st->standardIcon(QStyle::SP_FileIcon)},
        {nullptr, 0, {}},
        {"unsort", 53051, st->standardIcon(QStyle::SP_DialogResetButton)},
        {nullptr, 0, {}},
        {"help", 53053, st->standardIcon(QStyle::SP_DialogHelpButton)},
    };
    for (const auto& b : buttons) {
        if (!b.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction* a = m_toolbar->addAction(b.icon, StringTable::text(b.caption));
        a->setObjectName(key);
        // m_buttons lets later code enable a button by key, and m_hints gives Toolbar1_MouseMove
        // the text to show for it.
        m_buttons.insert(key, a);
        m_hints.insert(key, StringTable::text(b.caption + 1));
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }
    // The toolbar reads the pointer itself over its buttons and separators alike: a
    // hint shows only strictly inside an enabled button.
    m_toolbar->setMouseTracking(true);
    m_toolbar->installEventFilter(this);
    // The tool buttons receive pointer moves themselves, so each gets the filter in order to
    // report moves in toolbar coordinates.
    for (QWidget* w : m_toolbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->installEventFilter(this);
    m_list->viewport()->setMouseTracking(true);
    // The viewport, not the list, receives mouse presses and moves over the rows, so the filter is
    // installed there.
    m_list->viewport()->installEventFilter(this);
    // Hidden during a fill, the list keeps its place: the status bar stays a bar.
    QSizePolicy keep = m_list->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_list->setSizePolicy(keep);
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { ListView1_ColumnClick(c); });
    // Clicking the total row disables Delete; clicking any other row enables it.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        m_buttons.value(QStringLiteral("delete"))
            ->setEnabled(item && item->data(0, KeyRole).toString() != QLatin1String("total"));
    });

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    m_statusLabel = new QLabel(m_status);
    m_statusLabel->setObjectName(QStringLiteral("tekst"));
    m_status->addWidget(m_statusLabel, 1);
    // The bar is owned by the dialog and hidden; ShowProgressBar moves it into the status bar only
    // while a fill runs.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->hide();
    // Moves over the status bar go through the filter so that they clear a toolbar hint back to
    // the default status text.
    for (QWidget* w : {static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_statusLabel),
                       static_cast<QWidget*>(m_progress)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    setMouseTracking(true);
    m_wait = new QLabel(StringTable::text(53023), this);
    m_wait->setObjectName(QStringLiteral("Label1"));
    m_wait->adjustSize();
    m_wait->hide();
    m_data = new DataControl(this);
    m_data->setObjectName(QStringLiteral("Data1"));
    m_data->setConnect(QStringLiteral("Access 2000;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    // The wait label is raised so that it draws above the list; resizeEvent keeps it centred.
    m_wait->raise();
    installEventFilter(this);

    // Settings are read here in the constructor, but the list is filled only on the first show.
    Form_Load();
}

frmInvoiceEx::~frmInvoiceEx()
{
    // Form_Unload runs only once, because it clears m_loaded.
    Form_Unload();
}

void frmInvoiceEx::setParentForm(QWidget* form)
{
    m_parentForm = form;
}

void frmInvoiceEx::Form_Load()
{
    // These defaults are replaced at the end of Form_Load by whatever the accepted sort tag says.
    m_loaded = true;
    m_activated = false;
    Sorted = true;
    SortField = QStringLiteral("Proizvodjac");
    SortedHow = QStringLiteral("ASC");
    m_jedinicaMere = QStringLiteral("Kom.");

    QStringList parts = SettingsStore::read(Section, QStringLiteral("WindowData"),
                                            QStringLiteral("800;800;12000;8000"))
                            .split(u';');
    // For example, "100;200" becomes "100;200;12000;8000" and is restored in full, while "100"
    // becomes "100;;12000;8000", fails the number check and restores only the size.
    if (parts.size() < 4) {
        while (parts.size() < 4)
            parts << QString();
        parts[2] = QStringLiteral("12000");
        parts[3] = QStringLiteral("8000");
    }
    bool numbers = true;
    for (const QString& p : parts.mid(0, 4)) {
        bool ok = false;
        // Each part may be written in the user's locale or in C form, so "12000,5" passes in a
        // locale with a decimal comma.
        QLocale().toDouble(p.trimmed(), &ok);
        if (!ok)
            p.trimmed().toDouble(&ok);
        numbers = numbers && ok;
    }
    if (numbers) {
        m_place.restoreText(this, parts.mid(0, 4).join(u';'), {800, 800, 12000, 8000});
    } else {
        m_place.restoreSize(this, 12000, 8000);
    }

    QString err;
    // A failed column load is reported only when it gives a reason.
    if (!CreateListView(err) && !err.isEmpty())
        msgBox(err, MsgIcon::Critical);
    QString tag = SettingsStore::read(Section, QStringLiteral("LVWColumnSort"), DefaultTag);
    if (tag.isEmpty())
        tag = DefaultTag;
    // One that cannot be read is said once; the list then starts, and is stored, unsorted.
    SortTag::Failure why;
    const QString taken = SortTag::accept(tag, DefaultTag, &why);
    if (why.number != 0)
        sortTagUnread(tag, why);
    // The data control's Tag is what Form_Unload stores, so an unreadable stored tag is saved back
    // as the accepted one.
    m_data->setTag(taken);
    GetSortTagData(taken, Sorted, SortField, SortedHow);
    updateSortIcons();
}

void frmInvoiceEx::Form_Unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    // The column widths and layout are saved before the sort tag and the place.
    ListColumns::save(m_list, Section, m_widths);
    SettingsStore::write(Section, QStringLiteral("LVWColumnSort"), m_data->Tag());
    // A minimized window's geometry is not stored, so the last normal place survives.
    if (!isMinimized()) {
        SettingsStore::write(Section, QStringLiteral("WindowData"), m_place.saveText(this));
    }
    m_parentForm = nullptr;
}

bool frmInvoiceEx::CreateListView(QString& ErrText)
{
    ErrText.clear();
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setSectionsMovable(true);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(false);
    const QStringList keys = PartsList::columnKeys();
    // The price caption depends on CeneDinarske, so the price column's heading names the currency
    // the prices are shown in.
    QStringList captions{StringTable::text(53060), StringTable::text(53061),
                         StringTable::text(53062), StringTable::text(53063),
                         StringTable::text(53064), StringTable::text(CeneDinarske ? 53065 : 53066),
                         StringTable::text(53067), StringTable::text(53068)};
    m_list->setColumnCount(int(keys.size()));
    m_list->setHeaderLabels(captions);
    // The headers of columns 5 to 7 are right-aligned to match the alignment PartItem gives those
    // cells.
    for (int c = 5; c < 8; ++c)
        m_list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);

    // The result and ErrText come from ListColumns::load, which also fills m_widths for the later
    // save.
    return ListColumns::load(m_list, Section, ErrText, m_widths);
}

void frmInvoiceEx::GetSortTagData(const QString& Tag, bool& isSorted, QString& field, QString& how)
{
    SortTag::State s;
    SortTag::Failure why;
    // On a tag that cannot be parsed the failure is reported, and the outputs still take whatever
    // parse left in s.
    if (!SortTag::parse(Tag, s, &why))
        sortTagUnread(Tag, why);
    isSorted = s.sorted;
    field = s.field;
    how = s.how;
}

void frmInvoiceEx::updateSortIcons()
{
    const int column = int(PartsList::columnKeys().indexOf(SortField));
    // The indicator is hidden when the list is unsorted (after Unsort, for example), when the
    // field cannot be sorted, or when it names no column.
    const bool show = Sorted && PartsList::sortableColumn(SortField) && column >= 0;
    m_list->header()->setSortIndicatorShown(show);
    if (show)
        m_list->header()->setSortIndicator(
            column, SortedHow == QLatin1String("ASC") ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void frmInvoiceEx::UpdateDATA(const QString& KeyToBeSelected, bool Unsort)
{
    // line records the step reached, and the failure message reports it.
    int line = 1;
    try {
        m_data->setDatabaseName(databasePath());
        // The password is added only when the connect string has none, so repeated refreshes do
        // not append it twice.
        if (!m_data->Connect().contains(QStringLiteral("Pwd="), Qt::CaseInsensitive))
            m_data->setConnect(m_data->Connect() + QStringLiteral(";Pwd=") +
                               SettingsStore::databasePassword());
        line = 2;
        QTreeWidgetItem* current = m_list->currentItem();
        // The previous key is kept only if the current row is also selected.
        const QString before =
            current && current->isSelected() ? current->data(0, KeyRole).toString() : QString();
        line = 3;
        if (Unsort) {
            // Unsorting means Sorted is false and the query falls back to Naziv ascending.
            Sorted = false;
            SortField = QStringLiteral("Naziv");
            SortedHow = QStringLiteral("ASC");
        }
        line = 4;
        const SortTag::State state{Sorted, SortField, SortedHow};
        // The tag is rebuilt on every refresh, so Form_Unload always stores the sort that is
        // shown.
        m_data->setTag(SortTag::build(state));
        updateSortIcons();
        line = 5;
        // The sort column passed a whitelist; the service is bound.
        const QString sql = PartsList::selectStatement(state);
        line = 6;
        m_data->setRecordSource(sql, {m_serviceID});
        // The data control is refreshed with DiscardChanges.
        m_data->Refresh(RefreshMode::DiscardChanges);
        line = 7;
        QString err;
        const bool filled = FillListView(err);
        // m_opened keeps m_contents.parts as the first fill left them; later refreshes do not
        // change it.
        if (!m_openedRead) {
            m_opened = m_contents.parts;
            m_openedRead = true;
        }
        if (!filled && !err.isEmpty())
            msgBox(StringTable::text(53020) + QStringLiteral("\r\n\r\n") + err,
                   MsgIcon::Exclamation);
        line = 8;
        auto select = [this](const QString& key) {
            if (!ListItemExists(key)) {
                m_list->clearSelection();
                return;
            }
            for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* it = m_list->topLevelItem(i);
                if (it->data(0, KeyRole).toString() == key) {
                    m_list->setCurrentItem(it);
                    m_list->scrollToItem(it);
                    return;
                }
            }
            m_list->clearSelection();
        };
        // A row to select comes first in precedence, then the first row when nothing was selected
        // before, then the row selected before. With no parts, the first row is the total row.
        if (!KeyToBeSelected.isEmpty())
            select(KeyToBeSelected);
        else if (before.isEmpty()) {
            if (QTreeWidgetItem* first = m_list->topLevelItem(0)) {
                m_list->setCurrentItem(first);
                m_list->scrollToItem(first);
            }
        } else
            select(before);
        line = 9;
        m_totalForPayment = m_contents.totalForPayment;
        // The total counts as valid only after a fill that succeeded; Display relies on this flag.
        m_totalValid = filled;
        line = 10;
        ToolbarUpdate();
    } catch (const std::exception& e) {
        const auto* db = dynamic_cast<const DbException*>(&e);
        // Database errors show their own number and description, and any other exception shows as
        // [0] with its text.
        const QString what = db ? QStringLiteral("[%1] %2").arg(db->number()).arg(db->description())
                                : QStringLiteral("[0] %1").arg(QString::fromLocal8Bit(e.what()));
        m_totalValid = false;
        Prompter::instance().message(
            StringTable::text(53024) + QStringLiteral("\r\n\r\n") + what + QStringLiteral("\r\n") +
                StringTable::text(53030) + QString::number(line),
            QStringLiteral("frmInvoiceEX -> UpdateDATA(%1, %2)")
                .arg(KeyToBeSelected, Unsort ? QStringLiteral("True") : QStringLiteral("False")),
            MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok);
    }
}

bool frmInvoiceEx::FillListView(QString& ErrText)
{
    ErrText.clear();
    {
        // The old rows go without the view working out where their selection was
        // drawn: they are all gone a moment later.
        const QSignalBlocker quiet(m_list->selectionModel());
        m_list->clear();
    }
    // The contents are reset first, so a failed fill keeps nothing from the previous one.
    m_contents = {};
    int line = 7;
    try {
        Recordset& rs = m_data->Recordset();
        const bool empty = rs.bof() && rs.eof();
        if (!empty) {
            rs.moveLast();
            // The progress range is the record count read after moving to the last record.
            const int n = rs.recordCount();
            m_progress->setRange(0, n);
            m_progress->setValue(0);
            ShowProgressBar(true);
            m_wait->show();
            // The list is hidden and the wait label shown for the length of the fill; the wait
            // cursor set next is restored either below or in the catch block.
            m_list->hide();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Pending messages first (they lay out and draw what changed), then the
            // label is drawn: the window is painted once, not twice.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_wait->repaint();
        }
        m_contents = PartsList::fill(rs, CeneDinarske, KursKupovni);
        // The icons are static, so they are drawn once for the whole program.
        static const QIcon rowIcon = drawnIcon(QColor(0x2e, 0x6d, 0xb4), QStringLiteral("S"));
        static const QIcon totalIcon = drawnIcon(QColor(0x3a, 0x8a, 0x3a), QStringLiteral("T"));
        QList<QTreeWidgetItem*> items;
        items.reserve(m_contents.rows.size() + 1);
        for (const PartsList::Row& r : std::as_const(m_contents.rows))
            items << new PartItem(r, rowIcon);
        // The total row shows the label from 53032 in column 6 and the sum in column 7, with
        // single spaces in columns 0 and 5.
        auto* total = new QTreeWidgetItem(QStringList{QStringLiteral(" "),
                                                      {},
                                                      {},
                                                      {},
                                                      {},
                                                      QStringLiteral(" "),
                                                      StringTable::text(53032),
                                                      m_contents.total});
        // The key "total" marks this row so that delete, print and hasDataRows can skip it.
        total->setData(0, KeyRole, QStringLiteral("total"));
        total->setIcon(0, totalIcon);
        for (int c = 5; c < 8; ++c)
            total->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = m_list->font();
        bold.setBold(true);
        total->setFont(6, bold);
        total->setFont(7, bold);
        items << total;
        // All rows are added in a single call.
        m_list->addTopLevelItems(items);
        if (empty) {
            // With no records, the progress bar was never shown, so there is nothing to hide.
            SetStatusText(StringTable::text(53021), true);
        } else {
            // The bar is set to its end without being drawn at once (a progress bar
            // repaints itself, and the window with it, on a large step): it is hidden
            // again before anyone could see it.
            m_progress->setUpdatesEnabled(false);
            m_progress->setValue(int(m_contents.rows.size()));
            m_progress->setUpdatesEnabled(true);
            m_list->show();
            QApplication::restoreOverrideCursor();
            m_wait->hide();
            ShowProgressBar(false);
            // The status reads the row count followed by the text of string 53022, and it becomes
            // the default status that hints fall back to.
            SetStatusText(QString::number(m_contents.rows.size()) + StringTable::text(53022), true);
        }
    } catch (const DbException& e) {
        m_contents.ok = false;
        m_contents.error = QStringLiteral("[%1] %2").arg(e.number()).arg(e.description());
        // The list is hidden only if the error came after the progress display started, so the
        // wait display is undone only in that case.
        if (m_list->isHidden()) {
            m_list->show();
            QApplication::restoreOverrideCursor();
            m_wait->hide();
            ShowProgressBar(false);
        }
    }
    if (!m_contents.ok) {
        // The step reported here is always 7.
        ErrText = m_contents.error + QStringLiteral(" ; Code line no.: ") + QString::number(line) +
                  QStringLiteral("\r\nOccured in procedure FillListView of Form frmInvoiceEx");
        return false;
    }
    return true;
}

void frmInvoiceEx::SetStatusText(const QString& text, bool remember)
{
    // Passing remember sets the default status, and an empty text shows that default. The label
    // changes only when the text differs, so repeated pointer moves do not set it again.
    if (remember)
        m_defaultStatus = text;
    const QString shown = text.isEmpty() ? m_defaultStatus : text;
    if (m_statusLabel->text() != shown)
        m_statusLabel->setText(shown);
}

QString frmInvoiceEx::statusText() const
{
    return m_statusLabel->text();
}

void frmInvoiceEx::ShowProgressBar(bool show)
{
    if (show) {
        // The bar covers the first panel of the status bar for the length of the fill.
        const QRect panel = m_statusLabel->geometry();
        // The bar takes the label's geometry inside the status bar, covering its first panel.
        m_progress->setParent(m_status);
        m_progress->setGeometry(panel);
        m_progress->show();
        m_progress->raise();
        m_progress->setValue(0);
    } else {
        m_progress->hide();
        // Once hidden, the bar goes back to the dialog until the next fill.
        m_progress->setParent(this);
    }
}

bool frmInvoiceEx::ListItemExists(const QString& key) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, KeyRole).toString() == key)
            return true;
    return false;
}

bool frmInvoiceEx::hasDataRows() const
{
    const int n = m_list->topLevelItemCount();
    // A list holding only the total row has no data rows; any two rows count as data rows.
    return n > 1 || (n == 1 && m_list->topLevelItem(0)->data(0, KeyRole).toString() !=
                                   QLatin1String("total"));
}

void frmInvoiceEx::ToolbarUpdate()
{
    const bool rows = hasDataRows();
    const bool selected = !m_list->selectedItems().isEmpty();
    // Delete needs a data row and a selection, and Unsort is enabled only while the list is
    // sorted.
    m_buttons.value(QStringLiteral("delete"))->setEnabled(rows && selected);
    m_buttons.value(QStringLiteral("delall"))->setEnabled(rows);
    m_buttons.value(QStringLiteral("print"))->setEnabled(rows);
    m_buttons.value(QStringLiteral("unsort"))->setEnabled(Sorted && rows);
}

void frmInvoiceEx::TrebovanjeRefresh(bool UnsortIt)
{
    UpdateDATA(QString(), UnsortIt);
    // Focus goes to the list only if the list is visible.
    if (m_list->isVisible())
        m_list->setFocus();
}

void frmInvoiceEx::Display()
{
    // The window is reparented to the stored form, keeping its flags, before it runs modally.
    if (m_parentForm && parentWidget() != m_parentForm)
        setParent(m_parentForm, windowFlags());
    Prompter::instance().execDialog(this);
    // The caller prices the service from the list: a list whose rows another
    // workstation changed meanwhile is read again first.
    if (m_activated && m_totalValid && !RowsAsStored())
        UpdateDATA();
}

bool frmInvoiceEx::RowsAsStored()
{
    try {
        SortTag::State state;
        SortTag::parse(m_data->Tag(), state);
        // The rows are read again with the sort in the current tag and compared with what the last
        // fill showed.
        return PartsList::sameRows(m_contents, PartsList::load(m_data->Database(), m_serviceID,
                                                               state, CeneDinarske, KursKupovni));
    } catch (const DbException&) {
        // Unknown, not changed: the caller's own reading reports a file it cannot read
        // (busy, gone), once.
        return true;
    }
}

void frmInvoiceEx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        // The window is painted once before the first fill, which blocks until it ends.
        repaint();
        UpdateDATA(QString(), false);
    }
}

void frmInvoiceEx::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The wait label is centred in the area above the status bar.
    m_wait->move((width() - m_wait->width()) / 2,
                 (height() - m_wait->height() - m_status->height()) / 2);
}

void frmInvoiceEx::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void frmInvoiceEx::ListView1_ColumnClick(int column)
{
    // Without data rows, a header click only puts the indicator back to the stored sort.
    if (!hasDataRows()) {
        updateSortIcons();
        return;
    }
    const QString key = PartsList::columnKeys().value(column);
    if (key == QLatin1String("Medjutotal")) {
        updateSortIcons();
        msgBox(StringTable::text(53026), MsgIcon::Information);
        return;
    }
    // A new column starts ascending, and the same column toggles: clicking Naziv while it sorts
    // ascending gives descending, and clicking it again gives ascending.
    if (key != SortField) {
        SortedHow = QStringLiteral("ASC");
        SortField = key;
    } else {
        SortedHow =
            SortedHow != QLatin1String("ASC") ? QStringLiteral("ASC") : QStringLiteral("DESC");
    }
    Sorted = true;
    UpdateDATA(QString(), false);
}

void frmInvoiceEx::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("konfig"))
        OpenKonfigurator();
    else if (key == QLatin1String("delete"))
        TrebovanjeDelete();
    else if (key == QLatin1String("delall"))
        TrebovanjeDeleteAll();
    else if (key == QLatin1String("refresh"))
        TrebovanjeRefresh(false);
    else if (key == QLatin1String("print")) {
        QString err;
        bool ok = true;
        TrebovanjePrint(err, ok);
        // Print errors are shown only when printing failed and gave a text.
        if (!ok && !err.isEmpty())
            msgBox(err, MsgIcon::Exclamation);
    } else if (key == QLatin1String("unsort"))
        TrebovanjeRefresh(true);
}

void frmInvoiceEx::measureToolbar()
{
    m_hitEdges.clear();
    const QList<QAction*> actions = m_toolbar->actions();
    bool first = true;
    for (QAction* a : actions) {
        QWidget* w = m_toolbar->widgetForAction(a);
        // Separators are skipped, so the space they take counts as outside every button.
        if (a->isSeparator() || !w)
            continue;
        const QRect r = w->geometry();
        // The vertical band comes from the first button alone; each button adds its left and right
        // edges under its action name.
        if (first) {
            m_hitTop = Twips::fromPixels(r.top());
            m_hitBottom = Twips::fromPixels(r.top() + r.height());
            first = false;
        }
        m_hitEdges.append({a->objectName(), Twips::fromPixels(r.left()),
                           Twips::fromPixels(r.left() + r.width())});
    }
    m_hitMeasured = true;
}

void frmInvoiceEx::Toolbar1_MouseMove(const QPoint& posInToolbar)
{
    if (!m_hitMeasured)
        measureToolbar();
    const int x = Twips::fromPixels(posInToolbar.x());
    const int y = Twips::fromPixels(posInToolbar.y());
    // The bounds are strict, so a pointer on a button's edge, or over a disabled button, shows the
    // default status instead of a hint.
    if (m_hitTop < y && y < m_hitBottom) {
        for (const HitEdges& b : std::as_const(m_hitEdges)) {
            if (b.left < x && x < b.right && m_buttons.value(b.key)->isEnabled()) {
                SetStatusText(m_hints.value(b.key), false);
                return;
            }
        }
    }
    SetStatusText(QString(), false);
}

void frmInvoiceEx::OpenKonfigurator()
{
    // When an openCatalogue hook is set it replaces opening frmKonfiguratorEx.
    if (openCatalogue) {
        openCatalogue(*this);
        return;
    }
    frmKonfiguratorEx::Open(this, this);
}

void frmInvoiceEx::Trebovanje(frmKonfiguratorEx& catalogue, const ShownProduct& product)
{
    ::Trebovanje::Execute(catalogue, *this, product);
}

bool frmInvoiceEx::Form_KeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Delete returns the selected row and Shift+Delete returns every row; F5 refreshes, F8
    // unsorts, Ctrl+P prints and F12 opens the catalogue. A true return means the key was used.
    switch (key) {
    case Qt::Key_Delete:
        if (shift & Qt::ShiftModifier)
            TrebovanjeDeleteAll();
        else
            TrebovanjeDelete();
        return true;
    case Qt::Key_F5:
        TrebovanjeRefresh(false);
        return true;
    case Qt::Key_F8:
        TrebovanjeRefresh(true);
        return true;
    case Qt::Key_Escape:
        // Esc hides the window, then ends the modal run as Rejected.
        hide();
        QDialog::done(Rejected);
        return true;
    case Qt::Key_P:
        if (shift & Qt::ControlModifier) {
            Toolbar1_ButtonClick(QStringLiteral("print"));
            return true;
        }
        return false;
    case Qt::Key_F12:
        OpenKonfigurator();
        return true;
    default:
        return false;
    }
}

bool frmInvoiceEx::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Shortcuts work only from keys sent to the window itself or to the list.
        if (watched == this || watched == m_list) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (Form_KeyDown(k->key(), k->modifiers()))
                return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_list->viewport() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // A right-click selects the row under the pointer, as a left click does, so
            // that the next command acts on it; on empty space the selection stays.
            m_list->setFocus(Qt::MouseFocusReason);
            if (QTreeWidgetItem* item =
                    m_list->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                m_list->setCurrentItem(item);
                // itemClicked is emitted so that the constructor's handler updates the Delete
                // button for the row under the pointer; returning true keeps the press from
                // reaching the view.
                emit m_list->itemClicked(item, 0);
            }
            return true;
        }
        break;
    case QEvent::Resize:
        // A resized toolbar is measured again on the next pointer move over it.
        if (watched == m_toolbar)
            m_hitMeasured = false;
        break;
    case QEvent::MouseMove: {
        if (!watched->isWidgetType())
            break;
        auto* me = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        if (w == m_toolbar || w->parentWidget() == m_toolbar) {
            Toolbar1_MouseMove(w->mapTo(m_toolbar, me->position().toPoint()));
            // A button held down still follows the pointer; otherwise the move ends
            // here, so that it does not reach the window as a move over its surface.
            return me->buttons() == Qt::NoButton;
        }
        // A move over anything outside the toolbar clears a hint back to the default status.
        SetStatusText(QString(), false);
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

Requisition::ListedRow listedRow(const QTreeWidgetItem* it)
{
    // The serial (column 4) and the subtotal (column 7) are not carried into the listed row; the
    // price and quantity are the texts as shown.
    return {it->data(0, KeyRole).toString(),
            it->text(0),
            it->text(1),
            it->text(2),
            it->text(3),
            it->text(5),
            it->text(6)};
}

} // namespace

void frmInvoiceEx::TrebovanjeDelete()
{
    QTreeWidgetItem* it = m_list->currentItem();
    // Only a selected current row other than the total row is returned.
    if (!it || !it->isSelected() || it->data(0, KeyRole).toString() == QLatin1String("total"))
        return;
    // The list is reloaded only when deleteOne reports that something was attempted.
    if (Requisition::deleteOne(m_data->Database(), m_serviceID, listedRow(it)))
        TrebovanjeRefresh(false);
}

void frmInvoiceEx::TrebovanjeDeleteAll()
{
    if (!hasDataRows())
        return;
    QList<Requisition::ListedRow> rows;
    // Every row, including the total row, is passed on; deleteAll skips the total itself.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        rows << listedRow(m_list->topLevelItem(i));
    bool stopped = false;
    const QList<Requisition::FailedItem> failed =
        Requisition::deleteAll(m_data->Database(), m_serviceID, rows, &stopped);
    // When the person answered No, nothing was returned and the list is left as it is.
    if (stopped)
        return;
    frmTrebovanjeError errors(this);
    // The shown price and quantity are read back into Singles for the error list, and a text that
    // cannot be read becomes 0.
    for (const auto& f : failed)
        errors.AddListItem(
            f.row.key, f.row.manufacturer, f.row.group, f.row.name, f.row.description,
            Money::asSingle(PartsList::readBack(f.row.price)).value_or(0.0f),
            Money::asSingle(PartsList::readBack(f.row.quantity)).value_or(0.0f), f.itemType);
    // The list is reloaded before the error dialog opens, so the window behind it already shows
    // what remains.
    TrebovanjeRefresh(false);
    if (!failed.isEmpty())
        Prompter::instance().execDialog(&errors);
}

void frmInvoiceEx::TrebovanjePrint(QString& ErrText, bool& Ok)
{
    ErrText.clear();
    Ok = true;
    if (!hasDataRows()) {
        // With no data rows only a message is shown, and Ok stays true so the caller shows nothing
        // more.
        msgBox(StringTable::text(53027), MsgIcon::Information);
        return;
    }
    int line = 1;
    QString error;
    try {
        // The heading names the service's customer, computer, start date and comment as
        // the main window shows them for this service.
        PartsList::Heading h;
        line = 4;
        if (!PartsList::headingOf(m_data->Database(), m_serviceID, h))
            error = QStringLiteral("[3021] No current record.");
        if (error.isEmpty()) {
            QList<PartsList::Row> rows;
            QString total;
            // The printed rows are taken from the list as shown, in its current sort and with its
            // display texts, and the total from column 7 of the total row.
            for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* it = m_list->topLevelItem(i);
                if (it->data(0, KeyRole).toString() == QLatin1String("total")) {
                    total = it->text(7);
                    continue;
                }
                PartsList::Row r;
                r.manufacturer = it->text(0);
                r.group = it->text(1);
                r.name = it->text(2);
                r.price = it->text(5);
                r.quantity = it->text(6);
                r.subtotal = it->text(7);
                rows << r;
            }
            line = 9;
            const QString path = programFile(QStringLiteral("PriceList.txt"));
            QString why;
            if (TextFile::write(path, PartsList::priceListLines(h, rows, total), why)) {
                // On success the file is opened through the shell and the function returns with Ok
                // still true.
                ShellOpen(this, path);
                return;
            }
            error = QStringLiteral("[75] ") + why;
        }
    } catch (const DbException& e) {
        error = QStringLiteral("[%1] %2").arg(e.number()).arg(e.description());
    }
    // The message combines string 53028, the error and the step reached when it failed.
    ErrText = StringTable::text(53028) + QStringLiteral("\r\n\r\n") + error +
              QStringLiteral(" ; Code line no.: ") + QString::number(line) +
              QStringLiteral("\r\nOccured in procedure TrebovanjePrint of Form frmInvoiceEx");
    Ok = false;
}
