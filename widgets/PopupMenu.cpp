/*
 * Keeps the context menu as a list of plain items, copies it into a hash under menu keys, and
 * turns the current list into a QMenu only when it is shown. Item numbers start at 1, and every
 * public accessor checks them through item(), which throws PopupMenuError; the private separatorAt
 * and headingAt take 0-based positions and check nothing. A key press reaches Click through
 * FindMenuItemByShortcut and a pointer choice through ShowMenuAt, both with the same item number.
 */
#include "widgets/PopupMenu.h"

#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPoint>
#include <QWidget>

namespace {

// The error number of a call with an item or menu that does not exist ("subscript
// out of range" in the error numbers the program reports).
constexpr int ErrNoSuchItem = 9;

const QString Separator = QStringLiteral("-");

} // namespace

PopupMenuError::PopupMenuError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), m_number(number)
{}

PopupMenu::PopupMenu(QObject* parent) : QObject(parent) {}

PopupMenu::~PopupMenu() = default;

void PopupMenu::SetMenuOwner(QWidget* owner)
{
    m_owner = owner;
}

void PopupMenu::SetMenuImages(const QList<QIcon>& images)
{
    m_images = images;
}

void PopupMenu::ClearMenuItems()
{
    m_items.clear();
    m_currentKey.clear();
}

int PopupMenu::AddMenuItem(const QString& caption, int iconIndex, const QString& key)
{
    Item it;
    it.caption = caption;
    it.icon = iconIndex;
    it.key = key;
    m_items.append(it);
    // The new item's number, 1-based: the first item added to an empty list gets 1.
    return int(m_items.size());
}

void PopupMenu::StoreMenu(const QString& menuKey)
{
    // Stores a copy; later changes to the current list do not reach it until it is stored again.
    m_stored.insert(menuKey, m_items);
    m_currentKey = menuKey;
}

void PopupMenu::RestoreMenu(const QString& menuKey)
{
    const auto found = m_stored.constFind(menuKey);
    // An unknown key leaves the current list and key as they were.
    if (found == m_stored.constEnd())
        throw PopupMenuError(ErrNoSuchItem,
                             LoadResStringEx(51302, {{QStringLiteral("%1"), menuKey}}));
    m_items = *found;
    m_currentKey = menuKey;
}

const PopupMenu::Item& PopupMenu::item(int itemNumber) const
{
    if (itemNumber < 1 || itemNumber > m_items.size())
        throw PopupMenuError(ErrNoSuchItem,
                             LoadResStringEx(51301, {{QStringLiteral("%1"), itemNumber}}));
    return m_items.at(itemNumber - 1);
}

PopupMenu::Item& PopupMenu::item(int itemNumber)
{
    if (itemNumber < 1 || itemNumber > m_items.size())
        throw PopupMenuError(ErrNoSuchItem,
                             LoadResStringEx(51301, {{QStringLiteral("%1"), itemNumber}}));
    return m_items[itemNumber - 1];
}

QString PopupMenu::menuItemCaption(int itemNumber) const
{
    return item(itemNumber).caption;
}

void PopupMenu::SetMenuItemCaption(int itemNumber, const QString& caption)
{
    item(itemNumber).caption = caption;
}

int PopupMenu::FindMenuItem(const QString& key) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).key == key)
            return i + 1;
    }
    return 0;
}

int PopupMenu::FindMenuItemByShortcut(QKeyCombination key) const
{
    // The keypad flag is dropped, so a keypad key matches a label written without it.
    const QKeyCombination pressed(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    for (int i = 0; i < m_items.size(); ++i) {
        // Everything after the first tab: "Delete\tShift+Del" gives "Shift+Del"; a caption with no
        // tab gives an empty label.
        const QString label = m_items.at(i).caption.section(QLatin1Char('\t'), 1);
        if (label.isEmpty() || separatorAt(i) || headingAt(i))
            continue;
        const QKeySequence shown = QKeySequence::fromString(label, QKeySequence::PortableText);
        // Only a label that reads as exactly one key combination can match.
        if (shown.count() == 1 && shown[0] == pressed)
            return i + 1;
    }
    return 0;
}

bool PopupMenu::ClickByShortcut(QKeyCombination key)
{
    const int number = FindMenuItemByShortcut(key);
    // A disabled item's key returns false, so the owner can let the key go on.
    if (number == 0 || !m_items.at(number - 1).enabled)
        return false;
    emit Click(number);
    return true;
}

bool PopupMenu::menuItemEnabled(int itemNumber) const
{
    return item(itemNumber).enabled;
}

void PopupMenu::SetMenuItemEnabled(int itemNumber, bool enabled)
{
    item(itemNumber).enabled = enabled;
}

QString PopupMenu::MenuItemKey(int itemNumber) const
{
    return item(itemNumber).key;
}

bool PopupMenu::separatorAt(int index) const
{
    return m_items.at(index).caption == Separator;
}

bool PopupMenu::headingAt(int index) const
{
    const QString& c = m_items.at(index).caption;
    // Only the first item can be a heading: "-Files" is one and shows "Files"; "-" alone is a
    // separator.
    return index == 0 && c.size() > 1 && c.startsWith(Separator);
}

bool PopupMenu::isSeparator(int itemNumber) const
{
    // Called only for its range check, which throws for a number outside the list.
    item(itemNumber);
    return separatorAt(itemNumber - 1);
}

bool PopupMenu::isHeading(int itemNumber) const
{
    item(itemNumber);
    return headingAt(itemNumber - 1);
}

QMenu* PopupMenu::buildMenu() const
{
    auto* menu = new QMenu(m_owner);
    menu->setObjectName(m_currentKey);
    for (int i = 0; i < m_items.size(); ++i) {
        const Item& it = m_items.at(i);
        QAction* action = nullptr;
        if (separatorAt(i)) {
            action = menu->addSeparator();
        } else if (headingAt(i)) {
            action = menu->addSection(it.caption.mid(1));
        } else {
            action = menu->addAction(it.caption);
            if (it.icon >= 0 && it.icon < m_images.size())
                action->setIcon(m_images.at(it.icon));
            action->setEnabled(it.enabled);
        }
        // Every action, separators and the heading included, carries its item number, which the
        // hover and choice handlers read back.
        action->setData(i + 1);
        action->setObjectName(it.key);
    }
    return menu;
}

int PopupMenu::ShowMenuAt(const QPoint& pos)
{
    QMenu* menu = buildMenu();
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
        const int number = action->data().toInt();
        if (number >= 1 && number <= m_items.size())
            emit ItemHighlight(number, action->isEnabled(), action->isSeparator());
    });
    // Without an owner, pos is taken as screen coordinates.
    const QPoint global = m_owner ? m_owner->mapToGlobal(pos) : pos;
    QAction* chosen = Prompter::instance().popupMenu(menu, global);

    int number = 0;
    // Only an enabled item of this very menu counts as a choice.
    if (chosen && menu->actions().contains(chosen) && chosen->isEnabled() && !chosen->isSeparator())
        number = chosen->data().toInt();
    // The number is read before the menu and its actions are deleted.
    delete menu;

    // A number outside the current list gives 0 and no Click.
    if (number >= 1 && number <= m_items.size())
        emit Click(number);
    else
        number = 0;
    return number;
}
