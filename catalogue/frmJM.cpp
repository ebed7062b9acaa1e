/*
 * Keeps the pick list of units of measure stored in the database. The window has a text box for
 * adding a name, a list of the stored units, six buttons and a right-click menu that edit, delete,
 * delete all, reorder or reload them. The constructor builds the widgets and runs Form_Load, which
 * restores the window's place, builds and stores the popup menu and does the first fill. SortList
 * sets the order flags Sorted and SortedHow and passes on to UpdateDATA, which reads the units
 * into m_shown; FillListBox then turns them into rows that carry each unit's id. Adds, renames and
 * deletes reach m_store first and then patch single rows without a reload. Form_Unload writes the
 * place and the order back once.
 */
#include "catalogue/frmJM.h"

#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/Twips.h"
#include "shell/core/modMain.h"
#include "widgets/PopupMenu.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace {

// Section is the settings section under which the place and the sort order are kept; MenuKey names
// the stored menu that CreateMenu saves and prepareMenu restores.
const QString Section = QStringLiteral("frmJM");
const QString MenuKey = QStringLiteral("mnu_list");
// These are the values SortedHow is stored and compared as; Form_Load treats any stored value
// other than Asc as descending.
const QString Asc = QStringLiteral("ASC");
const QString Desc = QStringLiteral("DESC");
const QString TwoBreaks = QStringLiteral("\n\n");

// All geometry in the constructor is given in twips and converted here where it is used.
int px(int twips)
{
    return Twips::toPixels(twips);
}

QString S(int id)
{
    return LoadResStringEx(id);
}

/// "[number] description" of any failure the window reports.
QString errorText(const std::exception& e)
{
    // A database failure reports all of the engine's errors. A menu failure gives its own number
    // and description. Any other exception shows as number 0 with its what() text, so
    // std::runtime_error("x") gives "[0] x".
    if (const auto* db = dynamic_cast<const DbException*>(&e))
        return GetDAOErrors(*db);
    if (const auto* pm = dynamic_cast<const PopupMenuError*>(&e))
        return QStringLiteral("[%1] %2").arg(pm->number()).arg(pm->description());
    return QStringLiteral("[0] %1").arg(QString::fromUtf8(e.what()));
}

/// What a failed change reports: the engine's errors, or the failure itself when it
/// did not come from the engine.
QString failureText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbException*>(&e))
        return GetDAOErrors(*db);
    return errorText(e);
}

/// The menu icons, drawn here: edit, delete, delall, asc, desc, unsort, refresh, font.
QList<QIcon> makeMenuImages()
{
    // The icons must stay in the same order as imageKeys in CreateMenu, because each menu item
    // finds its image by its position in that list.
    QList<QIcon> icons;
    // Each call paints one 16×16 pixmap on a transparent background with antialiasing and appends
    // it as the next icon. The painter is ended before the pixmap is wrapped in a QIcon.
    auto draw = [&icons](auto paint) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        p.end();
        icons.append(QIcon(pm));
    };
    const QPen dark(QColor(40, 40, 40), 1.6);
    const QPen red(QColor(190, 30, 30), 2.0);
    const QPen blue(QColor(30, 80, 170), 2.0);
    // edit: a pencil
    draw([&](QPainter& p) {
        p.setPen(dark);
        p.setBrush(QColor(240, 200, 80));
        QPolygonF pencil({{3, 13}, {4, 10}, {11, 3}, {13, 5}, {6, 12}});
        p.drawPolygon(pencil);
    });
    // delete: a cross
    draw([&](QPainter& p) {
        p.setPen(red);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
    // delall: two crosses
    draw([&](QPainter& p) {
        p.setPen(red);
        p.drawLine(QPointF(2, 2), QPointF(8, 8));
        p.drawLine(QPointF(8, 2), QPointF(2, 8));
        p.drawLine(QPointF(8, 8), QPointF(14, 14));
        p.drawLine(QPointF(14, 8), QPointF(8, 14));
    });
    // asc: an arrow up
    draw([&](QPainter& p) {
        p.setPen(blue);
        p.drawLine(QPointF(8, 14), QPointF(8, 3));
        p.drawLine(QPointF(8, 3), QPointF(4, 7));
        p.drawLine(QPointF(8, 3), QPointF(12, 7));
    });
    // desc: an arrow down
    draw([&](QPainter& p) {
        p.setPen(blue);
        p.drawLine(QPointF(8, 2), QPointF(8, 13));
        p.drawLine(QPointF(8, 13), QPointF(4, 9));
        p.drawLine(QPointF(8, 13), QPointF(12, 9));
    });
    // unsort: arrows up and down, struck through
    draw([&](QPainter& p) {
        p.setPen(blue);
        p.drawLine(QPointF(5, 13), QPointF(5, 3));
        p.drawLine(QPointF(5, 3), QPointF(3, 6));
        p.drawLine(QPointF(11, 3), QPointF(11, 13));
        p.drawLine(QPointF(11, 13), QPointF(13, 10));
        p.setPen(red);
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    });
    // refresh: a circular arrow
    draw([&](QPainter& p) {
        p.setPen(QPen(QColor(30, 140, 60), 2.0));
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60° and runs through
        // 280°, which leaves an 80° gap.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.drawLine(QPointF(11, 2), QPointF(11, 6));
        p.drawLine(QPointF(11, 6), QPointF(7, 6));
    });
    // font: a letter
    draw([&](QPainter& p) {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(dark);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
    });
    return icons;
}

} // namespace

frmJM::frmJM(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmJM"));
    setWindowTitle(S(51101));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The window has a fixed size; every geometry value below is in twips and is converted by px.
    setFixedSize(px(4455), px(4095));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(px(120), px(120), px(2895), px(315));

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(px(120), px(600), px(2895), px(3375));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setUniformItemSizes(true);
    // Qt's own context-menu event is suppressed. A right press on the viewport is caught in
    // eventFilter instead, which makes the row current and shows cP.
    List1->setContextMenuPolicy(Qt::PreventContextMenu);

    // tops[i] and captions[i] pair by index with Command1[i], and Command1_Click dispatches on the
    // same index: 0 add, 1 edit, 2 delete, 3 delete all, 4 reload, 5 close.
    const int tops[6] = {120, 600, 1200, 1680, 3120, 3600};
    const int captions[6] = {51102, 51103, 51104, 51105, 51106, 51107};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(S(captions[i]), this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        b->setGeometry(px(3120), px(tops[i]), px(1200), px(375));
        // The hand pointer over the buttons, the default one elsewhere.
        b->setCursor(Qt::PointingHandCursor);
        // i is captured by value, so each button reports its own index.
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1[i] = b;
    }
    // As the default button, Command1[0] is pressed by Enter, so a name typed in Text1 can be
    // added with Enter.
    Command1[0]->setDefault(true);

    setTabOrder(Text1, List1);
    setTabOrder(List1, Command1[0]);
    for (int i = 0; i + 1 < 6; ++i)
        setTabOrder(Command1[i], Command1[i + 1]);

    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] { ButtonsUpdate(); });
    // Key presses arrive at the list itself, but mouse presses arrive at its viewport, so both
    // need the filter.
    List1->installEventFilter(this);
    List1->viewport()->installEventFilter(this);

    // This runs before the window is shown, so the first fill finds List1 hidden and leaves the
    // focus on Text1.
    Form_Load();
}

frmJM::~frmJM()
{
    // Does nothing when done() has already unloaded the window.
    Form_Unload();
}

void frmJM::Display(QWidget* owner)
{
    // execDialog runs the dialog modally. Closing it goes through done(), which saves the
    // settings, so when the delete runs the destructor finds the unload already done.
    auto* dlg = new frmJM(owner);
    Prompter::instance().execDialog(dlg);
    delete dlg;
}

void frmJM::Form_Load()
{
    // Place from the settings: "left;top" in twips.
    m_place.restoreText(
        this, SettingsStore::read(Section, QStringLiteral("WindowData"), QStringLiteral("500;500")),
        {500, 500});

    // Names longer than 25 characters cannot be typed.
    Text1->setMaxLength(25);

    // The context menu.
    ImageList1 = makeMenuImages();
    // The menu is owned by the dialog. Its Click signal carries an item number, which cP_Click
    // turns back into a key.
    cP = new PopupMenu(this);
    cP->SetMenuOwner(this);
    cP->SetMenuImages(ImageList1);
    cP->setMenuSettingB(1);
    cP->setMenuSettingA(false);
    cP->setMenuSettingC(true);
    connect(cP, &PopupMenu::Click, this, [this](int n) { cP_Click(n); });
    QString err;
    // A failure that comes with empty text shows nothing. The window opens either way;
    // List1_MouseDown and eventFilter catch later menu failures.
    if (!CreateMenu(err) && !err.isEmpty())
        msgBox(S(51120) + TwoBreaks + err, MsgIcon::Critical);

    // The order from the settings, then the first fill.
    Sorted = SettingsStore::readBool(Section, QStringLiteral("Sorted"), false);
    SortedHow = SettingsStore::read(Section, QStringLiteral("SortedHow"), Asc);
    // Force makes SortList reload even though Sorted already matches the requested order; without
    // it, the first fill would stop at the "already sorted" message. For example, Sorted true with
    // SortedHow "DESC" calls SortList(2, true).
    if (!Sorted)
        SortList(0, false);
    else if (SortedHow != Asc)
        SortList(2, true);
    else
        SortList(1, true);
    // Runs even when SortList returned early or the fill failed, so the buttons match whatever the
    // list holds.
    ButtonsUpdate();
}

void frmJM::Form_Unload()
{
    // Both done() and the destructor call this method; the flag makes sure the settings are
    // written only once, at the first call.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A window that was not moved writes back the place it read, so it never drifts.
    SettingsStore::write(Section, QStringLiteral("WindowData"), m_place.saveText(this));
    SettingsStore::write(Section, QStringLiteral("Sorted"), SettingsStore::boolText(Sorted));
    SettingsStore::write(Section, QStringLiteral("SortedHow"), SortedHow);
    SettingsStore::sync();
    // The connection is closed only after the settings have been written.
    m_store.close();
}

void frmJM::done(int result)
{
    QDialog::done(result);
    Form_Unload();
}

bool frmJM::CreateMenu(QString& ErrText)
{
    // line records the last step reached, so the error text says where building failed.
    ErrText.clear();
    int line = 0;
    try {
        line = 1;
        cP->ClearMenuItems();
        line = 2;
        struct Entry
        {
            int caption;
            QString accel;
            QString key;
        };
        // An entry with caption 0 becomes a "-" entry with no key and no image. The first entry
        // has a caption but no key, so cP_Click ignores it.
        const QList<Entry> entries = {
            {51110, {}, {}},
            {51111, QStringLiteral("F2"), QStringLiteral("edit")},
            {0, {}, {}},
            {51112, QStringLiteral("Del"), QStringLiteral("delete")},
            {51113, QStringLiteral("Shift+Del"), QStringLiteral("delall")},
            {0, {}, {}},
            {51114, {}, QStringLiteral("asc")},
            {51115, {}, QStringLiteral("desc")},
            {0, {}, {}},
            {51116, QStringLiteral("F8"), QStringLiteral("unsort")},
            {0, {}, {}},
            {51117, QStringLiteral("F5"), QStringLiteral("refresh")},
        };
        const QStringList imageKeys = {QStringLiteral("edit"),    QStringLiteral("delete"),
                                       QStringLiteral("delall"),  QStringLiteral("asc"),
                                       QStringLiteral("desc"),    QStringLiteral("unsort"),
                                       QStringLiteral("refresh"), QStringLiteral("font")};
        for (const Entry& e : entries) {
            // The accelerator is appended after a tab, as in "<caption>\tF2". eventFilter runs
            // these same keys through cP->ClickByShortcut.
            QString caption = e.caption ? S(e.caption) : QStringLiteral("-");
            if (!e.accel.isEmpty())
                caption += QLatin1Char('\t') + e.accel;
            // The image index is the key's position in imageKeys, so "delete" gets 1. An entry
            // without a key gets -1.
            cP->AddMenuItem(caption, e.key.isEmpty() ? -1 : int(imageKeys.indexOf(e.key)), e.key);
        }
        line = 3;
        // prepareMenu restores this stored menu under MenuKey before each use.
        cP->StoreMenu(MenuKey);
        return true;
    } catch (const std::exception& e) {
        // The error text carries the failing step, for example 2 when AddMenuItem threw.
        ErrText = errorText(e) +
                  QStringLiteral(" Prog. linija: %1; frmJM -> CreateMenu procedura.").arg(line);
        return false;
    }
}

void frmJM::SortList(int Action, bool Force)
{
    // The selected unit, selected again after the reload.
    QString select;
    // The selected row's text is saved before UpdateDATA clears and refills the list, so the same
    // unit can be selected again in the new order.
    if (List1->count() > 0 && hasSelectedRow())
        select = List1->currentItem()->text();
    // Action 0 reloads in the current order, 1 sorts ascending, 2 sorts descending and 3 returns
    // to table order. Only action 3 clears the tooltip, and UpdateDATA resets the flags for it.
    switch (Action) {
    case 3:
        List1->setToolTip(QString());
        break;
    case 1:
        // Asking for the order already shown only shows a message, unless Force is set. For
        // example, Sorted true, SortedHow Asc and Action 1 return here with no reload.
        if (Sorted && SortedHow == Asc && !Force) {
            msgBox(S(51121), MsgIcon::Information);
            return;
        }
        Sorted = true;
        SortedHow = Asc;
        List1->setToolTip(S(51122));
        break;
    case 2:
        if (Sorted && SortedHow == Desc && !Force) {
            msgBox(S(51123), MsgIcon::Information);
            return;
        }
        Sorted = true;
        SortedHow = Desc;
        List1->setToolTip(S(51124));
        break;
    default:
        break;
    }
    UpdateDATA(select, Action == 3);
}

void frmJM::openDatabase()
{
    // Called before each read and before delete-all, so the connection always uses the path and
    // password the settings hold at that moment.
    m_store.open(databasePath(), SettingsStore::databasePassword());
}

void frmJM::UpdateDATA(const QString& Select, bool Unsort)
{
    // line marks the step reached and is shown in the failure message.
    int line = 0;
    try {
        // The database named by the settings, through the shared connection.
        line = 1;
        openDatabase();
        line = 2;
        // Unsort resets the flags before the read, so the query below uses table order.
        if (Unsort) {
            Sorted = false;
            SortedHow = Asc;
        }
        // Names sort as the engine compares them: letter case ignored.
        line = 3;
        // When Sorted is false, table order is used whatever SortedHow holds; otherwise DESC gives
        // descending order and any other value gives ascending.
        m_shown = m_store.read(!Sorted             ? UnitsOrder::Table
                               : SortedHow == Desc ? UnitsOrder::Descending
                                                   : UnitsOrder::Ascending);
        line = 4;
        QString err;
        if (!FillListBox(err, Select) && !err.isEmpty())
            msgBox(S(51125) + TwoBreaks + err, MsgIcon::Exclamation);
        // The first fill runs before the window shows: the text box keeps the focus
        // then, so a new unit can be typed at once.
        line = 5;
        if (List1->isVisible())
            List1->setFocus();
        line = 6;
        // Also runs after a failed fill, so the buttons follow what the list now shows.
        ButtonsUpdate();
    } catch (const std::exception& e) {
        // Any failure in open, read or fill ends here, and the list keeps the rows it had when the
        // failing step began.
        Prompter::instance().message(S(51136) + TwoBreaks + errorText(e) +
                                         QStringLiteral("\nLinija koda: %1").arg(line),
                                     QStringLiteral("frmJM -> UpdateDATA(%1, %2)")
                                         .arg(Select, SettingsStore::boolText(Unsort)),
                                     MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok);
    }
}

bool frmJM::FillListBox(QString& ErrText, const QString& Select)
{
    ErrText.clear();
    // Redraws are switched off while the rows are added, then switched back on once.
    List1->clear();
    List1->setUpdatesEnabled(false);
    for (const Unit& unit : std::as_const(m_shown)) {
        auto* item = new QListWidgetItem(unit.name);
        // Each row carries the unit's id, which rename and delete use instead of the name.
        item->setData(Qt::UserRole, unit.id);
        List1->addItem(item);
    }
    List1->setUpdatesEnabled(true);

    // The first row whose text starts with Select, ignoring case, becomes current and is scrolled
    // to the top. For example, Select "kg" matches a row "KG".
    if (!Select.isEmpty()) {
        for (int i = 0; i < List1->count(); ++i) {
            QListWidgetItem* item = List1->item(i);
            if (item->text().startsWith(Select, Qt::CaseInsensitive)) {
                List1->setCurrentItem(item);
                List1->scrollToItem(item, QAbstractItemView::PositionAtTop);
                break;
            }
        }
    }
    return true;
}

void frmJM::AddNewUnit()
{
    // Surrounding spaces are dropped, and a blank name does nothing.
    const QString name = Text1->text().trimmed();
    if (name.isEmpty())
        return;
    QVariant id;
    try {
        // m_store reports a duplicate name as Exists instead of throwing; the new unit's id comes
        // back through id.
        if (m_store.add(name, &id) == UnitsStore::Result::Exists) {
            msgBox(S(51126), MsgIcon::Exclamation);
            return;
        }
    } catch (const std::exception& e) {
        reportFailedChange(51127, e);
        return;
    }
    // The row is appended at the end of the list without a reload, whatever order is shown, and
    // becomes current.
    auto* item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, id);
    List1->addItem(item);
    List1->setCurrentItem(item);
    List1->scrollToItem(item);
}

void frmJM::EditUnit()
{
    if (!hasSelectedRow())
        return;
    QListWidgetItem* row = List1->currentItem();
    // Cancel answers "" and changes nothing.
    const QString name = Prompter::instance().input(S(51128), S(51101), row->text()).trimmed();
    if (name.isEmpty())
        return;
    try {
        // The rename goes by the row's id. Missing means the unit is no longer in the table;
        // Exists means another unit already has the name.
        switch (m_store.rename(row->data(Qt::UserRole), name)) {
        case UnitsStore::Result::Missing:
            msgBox(S(51129));
            return;
        case UnitsStore::Result::Exists:
            msgBox(S(51126), MsgIcon::Exclamation);
            return;
        case UnitsStore::Result::Done:
            break;
        }
    } catch (const std::exception& e) {
        reportFailedChange(51130, e);
        return;
    }
    // Only the row's text changes; in a sorted list the row stays where it was.
    row->setText(name);
}

void frmJM::DeleteUnit()
{
    if (!hasSelectedRow())
        return;
    QListWidgetItem* row = List1->currentItem();
    // AskBeforeDelete decides whether to ask first; answering No keeps the unit.
    if (AskBeforeDelete &&
        msgBox(S(51131), MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes) == MsgResult::No)
        return;
    try {
        if (m_store.remove(row->data(Qt::UserRole)) == UnitsStore::Result::Missing) {
            msgBox(S(51132));
            return;
        }
    } catch (const std::exception& e) {
        msgBox(S(51133) + TwoBreaks + failureText(e), MsgIcon::Exclamation);
        return;
    }
    // The row leaves the list only after the store has removed the unit; then the first row is
    // made current.
    delete List1->takeItem(List1->row(row));
    if (List1->count() > 0)
        List1->setCurrentRow(0);
}

void frmJM::DeleteAllUnits()
{
    if (List1->count() == 0)
        return;
    if (AskBeforeDelete &&
        msgBox(S(51134), MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes) == MsgResult::No)
        return;
    // All or nothing.
    try {
        // The connection is opened afresh before the bulk delete, as UpdateDATA does before a
        // read.
        openDatabase();
        m_store.removeAll();
    } catch (const std::exception& e) {
        msgBox(S(51135) + TwoBreaks + failureText(e), MsgIcon::Exclamation);
        return;
    }
    // The list is cleared only after removeAll has returned without throwing.
    List1->clear();
}

void frmJM::reportFailedChange(int textId, const std::exception& e)
{
    msgBox(S(textId) + TwoBreaks + failureText(e), MsgIcon::Exclamation);
}

bool frmJM::hasSelectedRow() const
{
    // In Qt a current item is not necessarily selected, so isSelected is checked as well; edit and
    // delete need both.
    return List1->count() > 0 && List1->currentItem() && List1->currentItem()->isSelected();
}

void frmJM::ButtonsUpdate()
{
    Text1_Change();
    const bool selected = hasSelectedRow();
    Command1[1]->setEnabled(selected);
    Command1[2]->setEnabled(selected);
    // Delete-all needs rows but no selection; reload and close are always enabled.
    Command1[3]->setEnabled(List1->count() > 0);
    Command1[4]->setEnabled(true);
    Command1[5]->setEnabled(true);
}

void frmJM::Text1_Change()
{
    // A name made only of spaces keeps the add button disabled, matching the trim in AddNewUnit.
    Command1[0]->setEnabled(!Text1->text().trimmed().isEmpty());
}

void frmJM::Command1_Click(int index)
{
    switch (index) {
    case 0:
        AddNewUnit();
        // The box is cleared after every add attempt, whether the name was accepted or refused.
        Text1->clear();
        ButtonsUpdate();
        break;
    case 1:
        EditUnit();
        ButtonsUpdate();
        break;
    case 2:
        DeleteUnit();
        ButtonsUpdate();
        break;
    case 3:
        DeleteAllUnits();
        ButtonsUpdate();
        break;
    case 4:
        // Reloads in the current order; UpdateDATA refreshes the buttons itself.
        SortList(0, false);
        break;
    case 5:
        // reject() goes through done(), which saves the settings.
        reject();
        break;
    default:
        break;
    }
}

void frmJM::prepareMenu()
{
    // Before each use the menu is restored from the stored copy, and each keyed item is then
    // enabled to match the list as it stands.
    cP->RestoreMenu(MenuKey);
    const bool rows = List1->count() > 0;
    const bool selected = hasSelectedRow();
    auto enable = [this](const QString& key, bool on) {
        cP->SetMenuItemEnabled(cP->FindMenuItem(key), on);
    };
    enable(QStringLiteral("edit"), selected && rows);
    enable(QStringLiteral("delete"), selected && rows);
    enable(QStringLiteral("delall"), rows);
    // An order item is disabled while it is the order shown; unsort is enabled only while the list
    // is sorted.
    enable(QStringLiteral("asc"), !(Sorted && SortedHow == Asc));
    enable(QStringLiteral("desc"), !(Sorted && SortedHow == Desc));
    enable(QStringLiteral("unsort"), Sorted);
    enable(QStringLiteral("refresh"), true);
}

void frmJM::List1_MouseDown(const QPoint& posInList)
{
    try {
        prepareMenu();
        // The position is mapped from the viewport into the coordinates of the dialog, which
        // Form_Load made the menu's owner.
        cP->ShowMenuAt(List1->viewport()->mapTo(this, posInList));
    } catch (const std::exception& e) {
        msgBox(errorText(e), MsgIcon::Critical);
    }
}

void frmJM::cP_Click(int itemNumber)
{
    // Items are matched by key rather than by number, so entries without a key do not shift
    // anything; an item whose key is not listed here does nothing.
    const QString key = cP->MenuItemKey(itemNumber);
    if (key == QLatin1String("edit")) {
        EditUnit();
        ButtonsUpdate();
    } else if (key == QLatin1String("delete")) {
        DeleteUnit();
        ButtonsUpdate();
    } else if (key == QLatin1String("delall")) {
        DeleteAllUnits();
        ButtonsUpdate();
    } else if (key == QLatin1String("asc")) {
        SortList(1, false);
    } else if (key == QLatin1String("desc")) {
        SortList(2, false);
    } else if (key == QLatin1String("unsort")) {
        SortList(3, false);
    } else if (key == QLatin1String("refresh")) {
        SortList(0, false);
    }
}

bool frmJM::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1 && event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        // F5 and F8 are handled here only when pressed without modifiers, and they are consumed so
        // the list never sees them.
        if (ke->key() == Qt::Key_F8 && ke->modifiers() == Qt::NoModifier) {
            SortList(3, false);
            return true;
        }
        if (ke->key() == Qt::Key_F5 && ke->modifiers() == Qt::NoModifier) {
            SortList(0, false);
            return true;
        }
        // The other keys the menu shows beside its commands (F2, Del, Shift+Del) run
        // them, when the menu would offer them.
        try {
            // The menu is prepared first so ClickByShortcut sees the current enabled states; a key
            // the menu does not take falls through to the list.
            prepareMenu();
            if (cP->ClickByShortcut(ke->keyCombination()))
                return true;
        } catch (const std::exception&) {
            // No menu: the load has said so, and its keys do nothing.
        }
    } else if (watched == List1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // Only the right button is handled here; other presses reach the list as usual.
        if (me->button() == Qt::RightButton) {
            // The row under the pointer becomes the one the menu acts on.
            if (QListWidgetItem* item = List1->itemAt(me->position().toPoint()))
                List1->setCurrentItem(item);
            // The press is consumed, so the list does not also act on it.
            List1_MouseDown(me->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
