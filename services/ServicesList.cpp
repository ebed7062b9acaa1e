/*
 * Drives the host window's services list. It fills a tree view from the host's services binding,
 * keeps each row's key, tag and state in item data roles, and turns clicks, keys and context-menu
 * entries into the edit, delete, pricing, printing and sorting commands that write through that
 * binding. ServicesHost supplies all the shared state: the binding, the selected computer and tab,
 * the sort state, the toolbar, the status bar, and the two boxes that show the selected row's
 * comment and kinds of work. Most routines run their steps through wrappers that keep the last
 * failure and go on, then report it as "[number] description". After a write, the affected row is
 * rebuilt from what is stored, or the whole list is read again.
 */
#include "services/ServicesList.h"

#include "data/Database.h"
#include "data/DbDate.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "documents/frmPrintInvoiceEx.h"
#include "money/StoredAmount.h"
#include "records/core/RecordSources.h"
#include "requisition/core/PartsList.h"
#include "requisition/frmInvoiceEx.h"
#include "services/core/ServiceMoney.h"
#include "services/core/ServiceRules.h"
#include "services/core/ServiceTypeList.h"
#include "services/frmDetails.h"
#include "services/frmLegend.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/OnDemandItem.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <optional>

namespace {

// The settings section that holds the stored column widths and column positions.
const QString kSettings = QStringLiteral("Settings");
// The key, tag and state are kept on column 0 of each row. ColumnKeyRole shares UserRole's value
// but is set only on the header item, so the two do not clash.
constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
constexpr int StateRole = Qt::UserRole + 2;
constexpr int ColumnKeyRole = Qt::UserRole;
// The four toolbar buttons that UpdateServiceButtons enables or disables together.
const char* const kButtons[] = {"PriceList", "Invoice", "Quotation", "EditRecord"};

/// A failure of a routine's step as it is reported: "[n] description".
struct Failure
{
    int number = 0;
    QString description;
};

// A database exception keeps its own number; any other exception is reported with number 0 and its
// what() text.
Failure failureOf(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbException*>(&e))
        return {db->number(), db->description()};
    return {0, QString::fromUtf8(e.what())};
}

// The message is the numbered string, a blank line, and then "[number] description".
void report(int textId, const Failure& f, MsgIcon icon = MsgIcon::Critical)
{
    msgBox(LoadResStringEx(textId) + QStringLiteral("\r\n\r\n[") + QString::number(f.number) +
               QStringLiteral("] ") + f.description,
           icon);
}

/// An amount a row or the dialog shows (display currency), as typed; 0 for no number.
double amountOf(const QString& text)
{
    // Text that does not parse as a typed amount counts as 0.
    const std::optional<Money::Typed> t = Formats::parseTyped(text);
    return t ? Money::toDouble(t->value) : 0.0;
}

/// A discount or tax a row or the dialog shows, as a Single; 0 for no number and for a
/// figure no Single holds.
float percentOfText(const QString& text)
{
    double v = 0;
    // Example: a figure too large for a float gives 0 rather than infinity.
    return Formats::parseNumber(text, v) ? Money::asSingle(v).value_or(0.0f) : 0.0f;
}

/// Runs one step; a failure is kept in failure (the last one wins) and the routine
/// goes on.
template <typename F> void step(Failure* failure, F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        if (failure)
            *failure = failureOf(e);
    }
}

/// A row of the list as the fill read it. Its state and icon are settled at once; the
/// texts and the tag are made once, when the view (or a reader) first asks, since a
/// view asks only for the rows on screen.
class ServiceItem : public OnDemandItem
{
public:
    struct Values
    {
        qint64 id = 0;
        QVariant started, toBeFinished, finished;
        double price = 0;
        float discount = 0, gst = 0;
        double paid = 0;
        QString types, comments;
        bool dinars = false;
        float rate = 1;
    };

    ServiceItem(Values&& v, QString stateKey, const QIcon& icon)
        : m_v(std::move(v)), m_stateKey(std::move(stateKey)), m_icon(icon)
    {}

    /// The state key of a row of these values.
    static QString stateKeyOf(const Values& v)
    {
        return ServiceRow::stateOf(DbDate::fromStored(v.finished), v.price, v.discount, v.gst,
                                   v.paid, v.dinars, v.rate);
    }

protected:
    // Column 0 alone carries the icon, key, tag and state; the columns from Price onward are
    // right-aligned, and any other role gives nothing.
    QVariant made(int column, int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return column >= 0 && column < ServiceRow::ColumnCount
                       ? QVariant(row().texts.at(column))
                       : QVariant();
        case Qt::DecorationRole:
            return column == 0 ? QVariant(m_icon) : QVariant();
        case Qt::TextAlignmentRole:
            return column >= ServiceRow::Price && column < ServiceRow::ColumnCount
                       ? QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter))
                       : QVariant();
        case KeyRole:
            // Example: id 42 gives "K42", the same form ShowServiceDetails builds for a new row.
            return column == 0 ? QVariant(QLatin1Char('K') + QString::number(m_v.id)) : QVariant();
        case TagRole:
            return column == 0 ? QVariant(row().tag) : QVariant();
        case StateRole:
            return column == 0 ? QVariant(m_stateKey) : QVariant();
        default:
            return {};
        }
    }

private:
    const ServiceRow& row() const
    {
        // The row's texts are built on the first ask and cached; m_row is mutable so that this
        // const read can fill it.
        if (!m_row)
            m_row = ServiceRow::fromValues(m_v.id, m_v.started, m_v.toBeFinished, m_v.finished,
                                           m_v.price, m_v.discount, m_v.gst, m_v.paid, m_v.types,
                                           m_v.comments, m_v.dinars, m_v.rate);
        return *m_row;
    }

    Values m_v;
    QString m_stateKey;
    QIcon m_icon;
    mutable std::optional<ServiceRow> m_row;
};

} // namespace

ServicesList::ServicesList(ServicesHost& host, QTreeWidget* list, QObject* parent)
    : QObject(parent), m_host(host), m_list(list)
{
    // With no tree given, the list makes its own, owned by the host window.
    if (!m_list)
        m_list = new QTreeWidget(host.HostWindow());
    m_list->setObjectName(QStringLiteral("ListView1"));
    // Key events reach the tree itself, while mouse events reach its viewport, so both are
    // filtered.
    m_list->installEventFilter(this);
    m_viewport = m_list->viewport();
    m_viewport->installEventFilter(this);
    // A current-row change from the keyboard refreshes the two boxes; a null current item, such as
    // after clear, is ignored.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            ListView1_ItemClick(current);
    });
    // A click on the row that is already current fires no currentItemChanged, so itemClicked
    // refreshes the boxes too.
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ListView1_ItemClick(item); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            &ServicesList::ListView1_ColumnClick);
}

ServicesList::~ServicesList() = default;

// --- Rows.

QString ServicesList::itemKey(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString ServicesList::itemTag(const QTreeWidgetItem* item)
{
    return item ? item->data(0, TagRole).toString() : QString();
}

QString ServicesList::itemState(const QTreeWidgetItem* item)
{
    return item ? item->data(0, StateRole).toString() : QString();
}

QString ServicesList::SelectedKey() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    // A row that is current but not selected gives an empty key, so commands that depend on a
    // selection do nothing.
    return item && item->isSelected() ? itemKey(item) : QString();
}

QTreeWidgetItem* ServicesList::itemByKey(const QString& key) const
{
    // This is a linear scan over the rows; the first row with the key wins.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (itemKey(m_list->topLevelItem(i)) == key)
            return m_list->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* ServicesList::newItem() const
{
    // Every row starts as a copy of one item with the amounts' alignment set: a copy
    // shares its values until a text is set, where setting the alignment anew on each
    // row costs four look-ups and allocations.
    if (!m_rowPrototype) {
        m_rowPrototype = std::make_unique<QTreeWidgetItem>();
        for (int c = ServiceRow::Price; c < ServiceRow::ColumnCount; ++c)
            m_rowPrototype->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    return m_rowPrototype->clone();
}

void ServicesList::setRow(QTreeWidgetItem* item, const QStringList& texts, const QString& key,
                          const QString& stateKey, const QString& tag) const
{
    // Texts beyond ColumnCount are ignored, and missing ones leave the later columns as they were.
    for (int c = 0; c < ServiceRow::ColumnCount && c < texts.size(); ++c)
        item->setText(c, texts.at(c));
    item->setData(0, KeyRole, key);
    item->setData(0, TagRole, tag);
    item->setData(0, StateRole, stateKey);
    item->setIcon(0, stateIcon(stateKey));
}

QIcon ServicesList::stateIcon(const QString& stateKey) const
{
    // Icons are cached by state key, so the host is asked once for each state.
    auto it = m_stateIcons.constFind(stateKey);
    if (it == m_stateIcons.cend())
        it = m_stateIcons.insert(stateKey, m_host.ImageListIcon(1, stateKey));
    return *it;
}

void ServicesList::fitAmountColumns(std::initializer_list<QTreeWidgetItem*> rows) const
{
    // What the view draws a row's amount in: the column's width, less the margins the
    // delegate's size hint counts.
    QAbstractItemDelegate* delegate = m_list->itemDelegate();
    QStyleOptionViewItem option;
    option.initFrom(m_list);
    option.widget = m_list;
    for (QTreeWidgetItem* item : rows) {
        // Null rows, and rows that are no longer in the list, are skipped.
        const int r = item ? m_list->indexOfTopLevelItem(item) : -1;
        if (r < 0)
            continue;
        // Only Price and Paid are checked, the two amount columns whose extreme rows the fill
        // tracks. A column is only ever widened here, never narrowed.
        for (int c : {int(ServiceRow::Price), int(ServiceRow::Paid)}) {
            const int need = delegate->sizeHint(option, m_list->model()->index(r, c)).width();
            if (need > m_list->columnWidth(c))
                m_list->setColumnWidth(c, need);
        }
    }
}

void ServicesList::selectItem(QTreeWidgetItem* item)
{
    // Signals are blocked, so selecting a row here does not call ListView1_ItemClick; callers call
    // it themselves where needed.
    const QSignalBlocker block(m_list);
    m_list->setCurrentItem(item);
    if (item) {
        item->setSelected(true);
        m_list->scrollToItem(item);
    }
}

QString ServicesList::columnKey(int column) const
{
    return m_list->headerItem()->data(column, ColumnKeyRole).toString();
}

int ServicesList::columnOf(const QString& key) const
{
    for (int c = 0; c < m_list->columnCount(); ++c)
        if (columnKey(c) == key)
            return c;
    return -1;
}

// --- Columns.

bool ServicesList::CreateListViewColumns(QString& ErrText)
{
    ErrText.clear();
    Failure failure;
    bool failed = false;
    // Each step runs even after an earlier one has failed; the failure reported is the last one.
    const auto guardedStep = [&](auto&& work) {
        try {
            work();
        } catch (const std::exception& e) {
            failure = failureOf(e);
            failed = true;
        }
    };
    // The suffix on the Price and Paid headings follows CeneDinarske as it is when the columns are
    // built.
    const QString suffix = CeneDinarske ? QStringLiteral(" [DIN]") : QStringLiteral(" [EUR]");
    guardedStep([&] {
        m_list->setRootIsDecorated(false);
        m_list->setUniformRowHeights(true);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setWordWrap(false);
        m_list->setAllColumnsShowFocus(true);
        m_list->setSortingEnabled(false);
        m_list->setIconSize(QSize(16, 16));
        m_list->header()->setSectionsClickable(true);
        m_list->header()->setSectionsMovable(true);
        m_list->header()->setStretchLastSection(false);
        m_list->header()->setSortIndicatorShown(false);
    });
    guardedStep([&] {
        const QStringList& keys = ServiceSort::columnKeys();
        m_list->setColumnCount(int(keys.size()));
        for (int c = 0; c < keys.size(); ++c)
            m_list->setColumnWidth(c, m_widths.read(c, QStringLiteral("1440")));
        auto* header = new QTreeWidgetItem;
        for (int c = 0; c < keys.size(); ++c) {
            // The headings are strings numbered from 151, one for each column in ServiceSort's
            // order.
            QString caption = LoadResStringEx(151 + c);
            if (c == ServiceRow::Price || c == ServiceRow::Paid)
                caption += suffix;
            header->setText(c, caption);
            header->setData(c, ColumnKeyRole, keys.at(c));
            header->setTextAlignment(c, c >= ServiceRow::Price ? Qt::AlignRight | Qt::AlignVCenter
                                                               : Qt::AlignLeft | Qt::AlignVCenter);
        }
        m_list->setHeaderItem(header);
    });
    guardedStep([&] {
        const QString stored = SettingsStore::read(kSettings, QStringLiteral("LVWColumnWidths"));
        const QStringList widths =
            (stored.isEmpty() ? QStringLiteral("1440;1440;1440;1440;1440;1440;1440") : stored)
                .split(QLatin1Char(';'));
        for (int i = 0; i < widths.size(); ++i) {
            if (i >= m_list->columnCount())
                throw DbException(DbErrorKind::Other, 35600, QStringLiteral("Index out of bounds"));
            m_list->setColumnWidth(i, m_widths.read(i, widths.at(i)));
        }
        // Columns nobody has sized yet are at least as wide as their headings need.
        if (stored.isEmpty())
            for (int c = 0; c < m_list->columnCount(); ++c)
                m_list->setColumnWidth(
                    c, qMax(m_list->columnWidth(c), m_list->header()->sectionSizeHint(c)));
    });
    guardedStep([&] {
        // Each entry is the 1-based visual position of one logical column, the form
        // ColumnPositionsText writes.
        const QStringList positions =
            SettingsStore::read(kSettings, QStringLiteral("LVWColumnPositions"),
                                QStringLiteral("1;2;3;4;5;6;7"))
                .split(QLatin1Char(';'));
        QHeaderView* header = m_list->header();
        for (int i = 0; i < positions.size(); ++i) {
            bool ok = false;
            const int position = positions.at(i).trimmed().toInt(&ok);
            // A bad entry (not a number, outside 1 to columnCount, or beyond the last column)
            // throws 380 and stops the positions that follow it.
            if (i >= m_list->columnCount() || !ok || position < 1 ||
                position > m_list->columnCount())
                throw DbException(DbErrorKind::Other, 380,
                                  QStringLiteral("Invalid property value"));
            // Example: "2;1;3;…" moves column 0 from visual 0 to visual 1; column 1 then stands at
            // visual 0 already, so the order comes out as 1, 0, 2, and ColumnPositionsText writes
            // "2;1;3" back.
            header->moveSection(header->visualIndex(i), position - 1);
        }
    });
    guardedStep([&] { ShowSortArrows(); });
    if (failed) {
        // The message is string 167, a line break, and then "[number] description" of the last
        // failure.
        ErrText = LoadResStringEx(167) + QStringLiteral("\r\n[") + QString::number(failure.number) +
                  QStringLiteral("] ") + failure.description;
        return false;
    }
    return true;
}

void ServicesList::ShowSortArrows()
{
    QTreeWidgetItem* header = m_list->headerItem();
    // All icons are cleared first, so only the sort column shows an arrow.
    for (int c = 0; c < m_list->columnCount(); ++c)
        header->setIcon(c, QIcon());
    const ServiceSort::State s = m_host.SortState();
    if (!s.sorted)
        return;
    const int c = columnOf(s.field);
    // A sort field that names no column shows no arrow.
    if (c >= 0)
        header->setIcon(c, m_host.ImageListIcon(2, ServiceSort::ascending(s)
                                                       ? QStringLiteral("SortUp")
                                                       : QStringLiteral("SortDown")));
}

QString ServicesList::ColumnWidthsText() const
{
    QList<int> pixels;
    for (int c = 0; c < m_list->columnCount(); ++c)
        pixels << m_list->columnWidth(c);
    // m_widths turns the pixel widths into the stored text that CreateListViewColumns reads back.
    return m_widths.text(pixels);
}

QString ServicesList::ColumnPositionsText() const
{
    QStringList out;
    // Each logical column's visual index plus one; the counterpart of the positions step in
    // CreateListViewColumns.
    for (int c = 0; c < m_list->columnCount(); ++c)
        out << QString::number(m_list->header()->visualIndex(c) + 1);
    return out.join(QLatin1Char(';'));
}

QString ServicesList::RecordSourceFor(qint64 machineId) const
{
    // The host's saved query for the computer, with the current sort applied to it.
    return ServiceSort::recordSource(ServiceSort::baseQuery(m_host.QueryDefIndex(), machineId),
                                     m_host.SortState());
}

// --- Fill.

void ServicesList::FillServicesListView(const QString& SelectKey)
{
    step(nullptr, [this] {
        // The old rows go without the view working out where their selection was
        // drawn: they are all gone a moment later.
        const QSignalBlocker quiet(m_list->selectionModel());
        m_list->clear();
    });
    Recordset& rs = m_host.ServicesData().Recordset();
    bool empty = true;
    // A recordset whose moveLast throws counts as empty, because empty stays true.
    step(nullptr, [&] {
        rs.moveLast();
        empty = false;
    });
    // Even with no rows, the buttons are updated so that they end up disabled.
    if (empty) {
        m_host.SetText1(37, QString());
        m_host.SetText1(38, QString());
        step(nullptr, [this] { UpdateServiceButtons(); });
        step(nullptr, [this] { m_host.UpdateToolbarButtons(); });
        return;
    }
    step(nullptr, [&] {
        rs.moveFirst();
        // The loop runs at most recordCount times and stops early at eof.
        const int n = rs.recordCount();
        QList<QTreeWidgetItem*> items;
        items.reserve(n);
        const ServiceFields f = ServiceFields::of(rs);
        // The rows of the largest and the smallest price and paid amounts: the widest
        // texts of their columns.
        QTreeWidgetItem* widest[4] = {};
        double ends[4] = {};
        for (int i = 0; i < n && !rs.eof(); ++i) {
            ServiceItem::Values v{rs.field(f.id).toLongLong(),
                                  rs.field(f.started),
                                  rs.field(f.toBeFinished),
                                  rs.field(f.finished),
                                  rs.field(f.price).toDouble(),
                                  percentOf(rs.field(f.discount)),
                                  percentOf(rs.field(f.gst)),
                                  rs.field(f.paid).toDouble(),
                                  rs.field(f.types).toString(),
                                  rs.field(f.comments).toString(),
                                  CeneDinarske,
                                  KursKupovni};
            QString state = ServiceItem::stateKeyOf(v);
            const QIcon icon = stateIcon(state);
            const double amounts[2] = {v.price, v.paid};
            auto* item = new ServiceItem(std::move(v), std::move(state), icon);
            for (int k = 0; k < 4; ++k) {
                const double a = amounts[k / 2];
                // k/2 picks the price for k 0 and 1 and the paid amount for k 2 and 3; an even k
                // keeps the larger value and an odd k the smaller. Example: prices 10, -250, 99
                // leave 99's row in slot 0 and -250's row in slot 1.
                if (!widest[k] || (k % 2 == 0 ? a > ends[k] : a < ends[k])) {
                    widest[k] = item;
                    ends[k] = a;
                }
            }
            items << item;
            rs.moveNext();
        }
        // All rows are added in one call rather than one at a time.
        m_list->addTopLevelItems(items);
        fitAmountColumns({widest[0], widest[1], widest[2], widest[3]});
    });
    // The binding's cursor goes back to the first record after the loop.
    step(nullptr, [&] { rs.moveFirst(); });
    step(nullptr, [&] {
        QTreeWidgetItem* item = SelectKey.isEmpty() ? nullptr : itemByKey(SelectKey);
        // An empty SelectKey, or a key no longer in the list, falls back to the first row; that is
        // null only if the fill step left no rows.
        if (!item)
            item = m_list->topLevelItem(0);
        selectItem(item);
        // selectItem blocks signals, so the boxes are filled here explicitly.
        if (item)
            ListView1_ItemClick(item);
    });
    step(nullptr, [this] { UpdateServiceButtons(); });
    step(nullptr, [this] { m_host.UpdateToolbarButtons(); });
}

void ServicesList::ListView1_ItemClick(QTreeWidgetItem* Item)
{
    if (!Item)
        return;
    // The tag carries the comment and the type numbers; the numbers are turned into names through
    // the host's list.
    const ServiceTag tag = ServiceTag::parse(itemTag(Item));
    m_host.SetText1(37, tag.comments);
    m_host.SetText1(38, ServiceTypesText::names(tag.types, m_host.ServiceTypeNames()));
}

void ServicesList::LoadServiceTypes()
{
    m_host.SetServiceTypeNames(ServiceTypeList::load(m_host.CustomersDatabase()));
}

void ServicesList::UpdateServiceButtons()
{
    // The buttons are enabled only on the services tab (3) and only when the list has at least one
    // row.
    const bool enabled = m_host.SelectedTab() == 3 && m_list->topLevelItemCount() > 0;
    for (const char* key : kButtons)
        m_host.EnableToolbarButton(QString::fromLatin1(key), enabled);
}

// --- Adding, editing, deleting, pricing.

bool ServicesList::lookUp(qint64 id)
{
    DbEngine::idle();
    DataControl& data = m_host.ServicesData();
    // A missing service gives false; a search that fails throws.
    if (!data.FindFirst(QStringLiteral("ID"), id))
        return false;
    // The binding must stand on the very service before anything is written to it.
    if (data.Recordset().field(QStringLiteral("ID")).toLongLong() != id)
        throw DbException(DbErrorKind::Other, DbErrorNumber::NoCurrentRecord,
                          QStringLiteral("No current record."));
    return true;
}

// Shows goneText when the service is missing and reports failedText with the error when the search
// throws; both cases return false.
bool ServicesList::lookUpOrReport(qint64 id, int goneText, int failedText)
{
    try {
        if (lookUp(id))
            return true;
        msgBox(LoadResStringEx(goneText), MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        report(failedText, failureOf(e));
    }
    return false;
}

void ServicesList::readAgain()
{
    try {
        DbEngine::idle();
        m_host.ServicesData().Refresh();
    } catch (const std::exception& e) {
        // A failed refresh is reported with 178, and the list is not filled again.
        report(178, failureOf(e));
        return;
    }
    FillServicesListView(QString());
}

bool ServicesList::computerGone(qint64 machineId)
{
    // -1 means no computer is selected, which never counts as gone.
    if (machineId == -1)
        return false;
    const DbEngine::ErrorsKept kept;
    try {
        return !Records::computerExists(m_host.ServicesData().Database(), machineId);
    } catch (const std::exception&) {
        return false; // not known: the write's own failure is reported
    }
}

void ServicesList::ShowServiceDetails(qint16 Mode)
{
    // No dialog exists before the database has opened, and then nothing happens.
    frmDetails* d = m_host.DetailsForm();
    if (!d)
        return;
    d->setAllServiceTypes(m_host.ServiceTypeNames());
    // Mode 0 adds a service, and any other value edits the current row.
    const bool edit = Mode != 0;
    qint64 id = 0;
    QString key;
    QStringList shown; // the row's texts the dialog started from
    if (edit) {
        QTreeWidgetItem* item = m_list->currentItem();
        if (!item)
            return;
        key = itemKey(item);
        // The id comes from the row's key.
        id = serviceIdOfKey(key);
        d->setServiceTypes(ServiceTag::parse(itemTag(item)).types);
        d->setServiceID(qint32(id));
        d->setServiceStarted(item->text(ServiceRow::Started));
        d->setServiceToBeFinished(item->text(ServiceRow::ToBeFinished));
        d->setServiceFinished(item->text(ServiceRow::Finished));
        d->setPrice(item->text(ServiceRow::Price));
        d->setPaid(item->text(ServiceRow::Paid));
        d->setDiscount(item->text(ServiceRow::Discount));
        d->setGST(item->text(ServiceRow::GST));
        for (int c = 0; c < ServiceRow::ColumnCount; ++c)
            shown << item->text(c);
        // Box 37 holds the current row's comment, set by ListView1_ItemClick.
        d->setComments(m_host.Text1(37));
        d->Display(true);
        if (d->ServiceGoneSaid()) {
            // Its parts list said the service was deleted at another workstation: nothing
            // is written, and the list shows the services as they now are.
            readAgain();
            return;
        }
        if (d->Cancelled()) {
            // What was typed is dropped; parts requisitioned or returned through the
            // dialog's parts list are stored, and the price follows them. The row shows
            // the service as stored: it may have changed elsewhere while the list was
            // looked at.
            if (d->PartsBefore())
                priceFromParts(key, *d->PartsBefore(), true, false);
            else if (d->PartsListShown())
                showAsStored(key);
            return;
        }
        // An edit finds the service again before writing: a vanished service gets string 177, and
        // a failed search gets 178.
        if (!lookUpOrReport(id, 177, 178))
            return;
    } else {
        d->setDefaultGST(m_host.DefaultGST());
        d->Display(false);
        if (d->Cancelled())
            return;
    }

    // The dialog has checked every text it hands back.
    const auto dateOrNever = [](const QString& text) {
        // An empty date box is stored as never set.
        if (text.isEmpty())
            return DbDate::neverSet();
        return ServiceDates::parse(text).value_or(DbDate::neverSet());
    };
    // A start date that does not parse becomes a null QDateTime.
    const QDateTime started = ServiceDates::parse(d->ServiceStarted()).value_or(QDateTime());
    const QDateTime toBeFinished = dateOrNever(d->ServiceToBeFinished());
    const QDateTime finished = dateOrNever(d->ServiceFinished());
    // An amount the person left as the dialog showed it stays as the row shows it.
    const auto kept = [&](int box) { return edit && !d->AmountChanged(box); };
    const auto amountText = [&](int box, int column, const QString& returned) {
        // Example: in an edit with the price left untouched, the price is the row's own text, so a
        // rounded display value never replaces the stored one.
        return kept(box) ? shown.at(column) : returned;
    };
    // A price the parts list gave is its total, as in EditServicePriceList.
    const std::optional<double> partsTotal = d->PartsTotal();
    const double paid = amountOf(amountText(7, ServiceRow::Paid, d->Paid()));
    const double price = amountOf(amountText(5, ServiceRow::Price, d->Price()));
    const float gst = percentOfText(amountText(8, ServiceRow::GST, d->GST()));
    const float discount = percentOfText(amountText(6, ServiceRow::Discount, d->Discount()));
    QString stateKey;
    // A typed amount is stored as typed: in dinars its euro value at full precision. The
    // dialog let through only amounts kept so.
    const auto storedAmount = [](const QString& text) -> std::optional<double> {
        const std::optional<Money::Typed> t = Formats::parseTyped(text);
        return t ? Money::stored(*t, CeneDinarske, KursKupovni) : std::nullopt;
    };
    std::optional<double> storedPrice, storedPaid;
    // Without a parts total, a changed price (or any price for a new service) must convert to a
    // stored amount; otherwise message 1061 shows the typed text and nothing is written. The
    // assignment inside the condition sets storedPrice.
    if (!partsTotal && !kept(5) && !(storedPrice = storedAmount(d->Price()))) {
        msgBox(LoadResStringEx(1061, {{QStringLiteral("%1"), d->Price()}}), MsgIcon::Exclamation);
        return;
    }
    // The paid amount follows the same rule, with message 1062.
    if (!kept(7) && !(storedPaid = storedAmount(d->Paid()))) {
        msgBox(LoadResStringEx(1062, {{QStringLiteral("%1"), d->Paid()}}), MsgIcon::Exclamation);
        return;
    }

    DataControl& data = m_host.ServicesData();
    Recordset& rs = data.Recordset();
    try {
        // An edit uses the record lookUp positioned the binding on; a new service uses the
        // binding's AddNew.
        if (edit)
            rs.edit();
        else
            data.AddNew();
        // MachineID is written in an edit too, set to the computer selected at this moment.
        rs.setField(QStringLiteral("MachineID"), m_host.SelectedMachineID());
        rs.setField(QStringLiteral("ServiceStarted"), DbDate::toStored(started));
        rs.setField(QStringLiteral("ServiceToBeFinished"), DbDate::toStored(toBeFinished));
        rs.setField(QStringLiteral("ServiceFinished"), DbDate::toStored(finished));
        // ... and keeps what is stored: the dialog showed it rounded to the cent, at
        // today's rate.
        if (partsTotal) {
            // When priceFromPartsTotal gives no value, the stored price stays.
            if (const std::optional<double> p = ServiceMoney::priceFromPartsTotal(
                    rs.field(QStringLiteral("Price")).toDouble(), Money::Amount::of(*partsTotal),
                    CeneDinarske, KursKupovni))
                rs.setField(QStringLiteral("Price"), *p);
        } else if (storedPrice) {
            rs.setField(QStringLiteral("Price"), *storedPrice);
        }
        // Amounts the person did not change are not written, so their stored values stay exact.
        if (storedPaid)
            rs.setField(QStringLiteral("Paid"), *storedPaid);
        if (!kept(6))
            rs.setField(QStringLiteral("Discount"), Money::storedSingle(discount));
        if (!kept(8))
            rs.setField(QStringLiteral("GST"), Money::storedSingle(gst));
        rs.setField(QStringLiteral("Comments"), d->Comments());
        rs.setField(QStringLiteral("ServiceTypes"), d->ServiceTypes());
        rs.update();
        // The bookmark moves the binding onto the record just written.
        data.setBookmark(rs.lastModified());
        // The state as the list works it out of what is now stored, so that a new fill
        // shows the same: the amounts kept, a price left as the parts list's total showed
        // it, the euros of amounts typed in dinars.
        stateKey = ServiceRow::stateOf(finished, rs.field(QStringLiteral("Price")).toDouble(),
                                       percentOf(rs.field(QStringLiteral("Discount"))),
                                       percentOf(rs.field(QStringLiteral("GST"))),
                                       rs.field(QStringLiteral("Paid")).toDouble(), CeneDinarske,
                                       KursKupovni);
        // A new service's id exists only after update and forms its key "K<id>".
        if (!edit) {
            id = rs.field(QStringLiteral("ID")).toLongLong();
            key = QStringLiteral("K") + QString::number(id);
        }
    } catch (const std::exception& e) {
        const Failure f = failureOf(e);
        // The pending edit or add is cancelled, and any error from the cancel is dropped, so f
        // remains the failure reported.
        step(nullptr, [&] {
            if (rs.editMode() == EditMode::AddNew)
                data.CancelUpdate();
            else if (rs.editMode() != EditMode::None)
                rs.cancelUpdate();
        });
        // A new service's computer may have been deleted at another workstation
        // meanwhile (or its customer): the window says so in its own words and shows
        // the records as they now are.
        if (!edit && computerGone(m_host.SelectedMachineID())) {
            DbEngine::clearErrors();
            m_host.ComputerDeletedElsewhere();
            return;
        }
        report(178, f);
        return;
    }

    // The list shows what was written.
    QTreeWidgetItem* item = edit ? itemByKey(key) : nullptr;
    if (!item) {
        item = newItem();
        m_list->addTopLevelItem(item);
    }
    // The row shows what the dialog returned, or the row's own text for kept amounts, rather than
    // reading the record again.
    setRow(item,
           {d->ServiceStarted(), d->ServiceToBeFinished(), d->ServiceFinished(),
            partsTotal ? Formats::money(*partsTotal)
                       : amountText(5, ServiceRow::Price, Money::Amount::of(price).text()),
            amountText(6, ServiceRow::Discount, Formats::single(discount)),
            amountText(8, ServiceRow::GST, Formats::single(gst)),
            amountText(7, ServiceRow::Paid, Money::Amount::of(paid).text())},
           key, stateKey, ServiceTag{d->ServiceTypes(), d->Comments()}.text());
    // Only this row is measured, so a wider new amount widens its column.
    fitAmountColumns({item});
    selectItem(item);
    ListView1_ItemClick(item);
    UpdateServiceButtons();
}

void ServicesList::DeleteSelectedService()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const qint64 id = serviceIdOfKey(itemKey(item));
    DataControl& data = m_host.ServicesData();
    // A missing service gets string 171, and a failed search gets 173.
    if (!lookUpOrReport(id, 171, 173))
        return;
    try {
        data.Delete();
    } catch (const std::exception& e) {
        report(173, failureOf(e));
        return;
    }

    const int index = m_list->indexOfTopLevelItem(item);
    QTreeWidgetItem* removed = m_list->takeTopLevelItem(index);
    // The record is already deleted by this point; a row that cannot be taken out only gets
    // message 172.
    if (!removed)
        msgBox(LoadResStringEx(172), MsgIcon::Exclamation);
    // Deleting a null pointer does nothing, so this is sound on both paths.
    delete removed;
    if (m_list->topLevelItemCount() == 0) {
        m_host.SetText1(37, QString());
        m_host.SetText1(38, QString());
        UpdateServiceButtons();
    } else {
        QTreeWidgetItem* neighbour =
            m_list->topLevelItem(std::min(index, m_list->topLevelItemCount() - 1));
        selectItem(neighbour);
        ListView1_ItemClick(neighbour);
    }

    Failure failure;
    bool failed = false;
    try {
        Recordset& rs = data.Recordset();
        // The binding is moved off the deleted record: to the next record, or to the first one
        // when it has passed the end. Nothing moves when the list is empty.
        if (m_list->topLevelItemCount() > 0) {
            data.MoveNext();
            if (rs.eof())
                data.MoveFirst();
        }
    } catch (const std::exception& e) {
        failure = failureOf(e);
        failed = true;
    }
    if (failed)
        report(173, failure);
}

void ServicesList::EditServicePriceList()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString key = itemKey(item);
    const qint64 id = serviceIdOfKey(key);
    bool valid = false;
    PartsList::Parts opened;
    bool goneSaid = false;
    {
        // The parts window lives only in this scope, so it is gone before the price is worked out.
        frmInvoiceEx parts;
        parts.setParentForm(m_host.HostWindow());
        parts.setServiceID(qint32(id));
        parts.Display();
        valid = parts.TotalValid();
        opened = parts.PartsAsOpened();
        goneSaid = parts.ServiceGoneSaid();
    }
    priceFromParts(key, opened, valid, goneSaid);
}

void ServicesList::priceFromParts(const QString& key, const PartsList::Parts& opened, bool valid,
                                  bool goneSaid)
{
    const qint64 id = serviceIdOfKey(key);
    const auto leaveThePrice = [this] {
        // The status text is not remembered, so the next empty SetStatusText brings back the
        // default.
        m_host.SetStatusText(QStringLiteral("The parts list gave no total: the price is left as "
                                            "it was."),
                             false);
    };
    bool found = false;
    try {
        found = lookUp(id);
    } catch (const std::exception& e) {
        report(178, failureOf(e));
        return;
    }
    if (!found) {
        // Deleted at another workstation: said once (a requisition in the list may have
        // said so already), and the list shows the services as they now are.
        if (!goneSaid)
            msgBox(LoadResStringEx(177), MsgIcon::Exclamation);
        readAgain();
        return;
    }
    // A parts list without a valid total leaves the price untouched.
    if (!valid) {
        leaveThePrice();
        return;
    }

    // The price is the total of the service's rows as stored when it is written: another
    // workstation may have requisitioned into the service since this list was read. Parts
    // as they were when the list opened leave the price as it is: a typed one stays.
    PartsList::Pricing priced;
    try {
        priced = PartsList::priceService(m_host.ServicesData().Database(), id, opened, CeneDinarske,
                                         KursKupovni);
    } catch (const std::exception& e) {
        report(178, failureOf(e));
        return;
    }
    // Unlike the first look-up, a service missing here gets message 177 without a new read of the
    // list.
    if (!priced.found) {
        msgBox(LoadResStringEx(177), MsgIcon::Exclamation);
        return;
    }
    // When the pricing gives no total, the stored price is left.
    if (!priced.ok) {
        leaveThePrice();
        return;
    }
    // The row shows the service as stored, its price with the discount, tax and payment
    // another workstation may have changed while the list was open, and the state worked
    // out of them: a new fill shows the same.
    showAsStored(key);
}

void ServicesList::ShowPrintInvoice(qint32 OpenType)
{
    // Nothing happens without rows or a current row.
    if (m_list->topLevelItemCount() == 0 || !m_list->currentItem())
        return;
    QTreeWidgetItem* item = m_list->currentItem();
    // The customer fields come from the host, and the service id is added here.
    InvoiceSource source = m_host.CustomerForInvoice();
    const QString key = itemKey(item);
    source.serviceId = serviceIdOfKey(key);
    {
        // OpenType 0 is a pro-forma invoice (menu entry 10), and any other value an invoice (menu
        // entry 9).
        frmPrintInvoiceEx dialog(m_host.HostWindow());
        dialog.setOpenType(OpenType);
        dialog.setSource(source);
        dialog.Display();
    }
    // The document took the service as stored; the row shows it so too.
    showAsStored(key);
}

void ServicesList::showAsStored(const QString& key)
{
    bool found = false;
    try {
        found = lookUp(serviceIdOfKey(key));
        if (found) {
            QTreeWidgetItem* item = itemByKey(key);
            // A service that is stored but no longer in the list changes nothing.
            if (!item)
                return;
            const ServiceRow r = ServiceRow::fromRecord(m_host.ServicesData().Recordset(),
                                                        CeneDinarske, KursKupovni);
            setRow(item, r.texts, r.key, r.stateKey, r.tag);
            fitAmountColumns({item});
            // The boxes are refreshed only when the rebuilt row is the current one.
            if (item == m_list->currentItem())
                ListView1_ItemClick(item);
        }
    } catch (const std::exception& e) {
        report(178, failureOf(e));
        return;
    }
    // A service that has gone is handled by reading the whole list again; a failed look-up is only
    // reported.
    if (!found)
        readAgain();
}

// --- Sorting.

void ServicesList::ListView1_ColumnClick(int column)
{
    if (m_list->topLevelItemCount() == 0)
        return;
    m_host.SetStatusText(QStringLiteral("Sorting in progress..."), false);
    step(nullptr, [&] {
        const QString key = columnKey(column);
        // A column whose key is not a sort key is ignored.
        if (!ServiceSort::isColumnKey(key))
            return;
        // The selection is remembered so the refill can select the same service again.
        const QString selected = SelectedKey();
        const ServiceSort::State before = m_host.SortState();
        const ServiceSort::State after = ServiceSort::afterHeaderClick(before, key);
        QTreeWidgetItem* header = m_list->headerItem();
        // The previous sort column's arrow is replaced by the "Dummy" image rather than cleared.
        if (before.sorted && before.field != key) {
            const int old = columnOf(before.field);
            if (old >= 0)
                header->setIcon(old, m_host.ImageListIcon(2, QStringLiteral("Dummy")));
        }
        header->setIcon(column, m_host.ImageListIcon(2, ServiceSort::ascending(after)
                                                            ? QStringLiteral("SortUp")
                                                            : QStringLiteral("SortDown")));
        m_host.SetSortState(after);
        DataControl& data = m_host.ServicesData();
        // Any ORDER BY is stripped from the current source; if nothing is left, the base query for
        // the selected computer is built again.
        QString base = ServiceSort::withoutOrderBy(data.RecordSource());
        if (base.isEmpty())
            base = ServiceSort::baseQuery(m_host.QueryDefIndex(), m_host.SelectedMachineID());
        data.setRecordSource(ServiceSort::recordSource(base, after));
        data.Refresh();
        FillServicesListView(selected);
    });
    // The status is cleared whatever happened; failures inside the step were dropped silently.
    m_host.SetStatusText(QString(), false);
    DbEngine::clearErrors();
}

void ServicesList::UnsortServices()
{
    // Nothing happens when the list is unsorted or empty.
    if (!m_host.SortState().sorted || m_list->topLevelItemCount() == 0)
        return;
    m_host.SetStatusText(QStringLiteral("Unsorting in progress..."), false);
    Failure failure;
    int line = 0;
    bool failed = false;
    // Steps are numbered 4 to 8, and the message's "in line n" names the last step that failed.
    const auto numbered = [&](int n, auto&& work) {
        try {
            work();
        } catch (const std::exception& e) {
            failure = failureOf(e);
            line = n;
            failed = true;
        }
    };
    const QString selected = SelectedKey();
    // Each step still runs after an earlier one fails, so the list is refilled even if clearing
    // the sort failed.
    numbered(4, [&] { m_host.SetSortState(ServiceSort::State{}); });
    numbered(5, [&] { ShowSortArrows(); });
    DataControl& data = m_host.ServicesData();
    numbered(6, [&] { data.setRecordSource(ServiceSort::withoutOrderBy(data.RecordSource())); });
    numbered(7, [&] {
        DbEngine::idle();
        data.Refresh();
    });
    numbered(8, [&] { FillServicesListView(selected); });
    m_host.SetStatusText(QString(), false);
    // The message is string 1042, "[number] description", and the failing step's number.
    if (failed)
        msgBox(LoadResStringEx(1042) + QStringLiteral("\r\n[") + QString::number(failure.number) +
                   QStringLiteral("] ") + failure.description + QStringLiteral(" in line ") +
                   QString::number(line),
               MsgIcon::Exclamation);
}

// --- Legend and the context menu.

void ServicesList::ShowLegend()
{
    frmLegend legend(m_host.HostWindow());
    legend.Display();
}

void ServicesList::mnuPopup_Click(int Index)
{
    // Only the listed indexes run a command; any other index is reported with its number.
    switch (Index) {
    case 0:
        ShowLegend();
        break;
    case 2:
        ShowServiceDetails(1);
        break;
    case 3:
        ShowServiceDetails(0);
        break;
    case 5:
        // Record kind 2 is the same kind the Delete key gives on the services tab (3 − 1).
        m_host.DeleteRecord(2);
        break;
    case 7:
        EditServicePriceList();
        break;
    case 9:
        ShowPrintInvoice(1);
        break;
    case 10:
        ShowPrintInvoice(0);
        break;
    case 12:
        UnsortServices();
        break;
    default:
        msgBox(QStringLiteral("Unknown index: mnuPopup_Click(") + QString::number(Index) +
                   QLatin1Char(')'),
               MsgIcon::Exclamation);
        break;
    }
}

// --- Input.

void ServicesList::ListView1_DblClick()
{
    if (m_list->topLevelItemCount() > 0)
        ShowServiceDetails(1);
}

bool ServicesList::ListView1_KeyPress(int KeyAscii)
{
    // Only key code 13 with a current row opens the editor; the return value tells the filter to
    // consume the key.
    if (KeyAscii != 13 || !m_list->currentItem())
        return false;
    ShowServiceDetails(1);
    return true;
}

void ServicesList::ListView1_KeyDown(int KeyCode)
{
    // The record kind is the selected tab less one, so Delete acts on whichever tab is shown.
    if (KeyCode == Qt::Key_Delete)
        m_host.DeleteRecord(m_host.SelectedTab() - 1);
}

void ServicesList::ListView1_MouseUp(Qt::MouseButton Button, const QPoint& globalPos)
{
    if (Button == Qt::RightButton)
        m_host.ShowServicesPopup(globalPos);
}

bool ServicesList::eventFilter(QObject* watched, QEvent* e)
{
    // Events come while the list is being destroyed too (the main window's close): the
    // list and its viewport are told apart by their addresses alone, never by asking
    // the half-destroyed list.
    if (watched == m_list && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Delete) {
            ListView1_KeyDown(Qt::Key_Delete);
            // Delete is passed on after the command, so the list still receives the key.
            return false;
        }
        // Enter is consumed only when it opened the details.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && ListView1_KeyPress(13))
            return true;
    } else if (watched == m_viewport) {
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            // The row under the pointer is selected first, as a left click selects it,
            // so that the menu the release opens acts on it; on empty space the
            // selection stays.
            m_list->setFocus(Qt::MouseFocusReason);
            if (QTreeWidgetItem* item =
                    m_list->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint()))
                m_list->setCurrentItem(item);
            // The press is always consumed, so the list never handles a right press itself; the
            // focus and current row are set here by hand.
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            // Every release is passed to ListView1_MouseUp, which acts only on the right button;
            // the event is not consumed.
            ListView1_MouseUp(m->button(), m->globalPosition().toPoint());
        } else if (e->type() == QEvent::MouseButtonDblClick) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) {
                ListView1_DblClick();
                // A left double click opens the editor when the list has rows, and the event is
                // consumed.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, e);
}
