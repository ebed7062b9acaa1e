#pragma once

#include <QHash>
#include <QIcon>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <stdexcept>

class QAction;
class QMenu;
class QPoint;
class QWidget;

/// A failing popup-menu call: an item number or a stored menu that does not exist.
/// Menu builders report number() and what().
class PopupMenuError : public std::runtime_error
{
public:
    PopupMenuError(int number, const QString& description);
    int number() const { return m_number; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    int m_number;
};

/// The context menus of the catalogue windows: a list of items numbered from 1 in the
/// order added, kept under keys and shown over a QMenu through the Prompter seam.
///
/// Captions: "-" alone is a separator line; a first item "-" followed by text is the
/// menu's heading; "text\tF2" shows "F2" as the item's accelerator label. The owner
/// hands the keys it receives to ClickByShortcut, so that a key shown beside an item
/// runs it. Each item carries a key ("" for headings and separators) that the Click
/// handler turns the number into with MenuItemKey.
///
/// A failing call (an item number out of range, a menu that was never stored) throws
/// PopupMenuError.
class PopupMenu : public QObject
{
    Q_OBJECT

public:
    explicit PopupMenu(QObject* parent = nullptr);
    ~PopupMenu() override;

    /// The window the menus belong to; ShowMenuAt takes points in its coordinates.
    void SetMenuOwner(QWidget* owner);
    QWidget* menuOwner() const { return m_owner; }
    /// The item icons, addressed by their 0-based position.
    void SetMenuImages(const QList<QIcon>& images);

    // Kept for the callers that set them; they change nothing in this menu.
    void setMenuSettingA(bool value) { m_settingA = value; }
    void setMenuSettingB(int value) { m_settingB = value; }
    void setMenuSettingC(bool value) { m_settingC = value; }

    /// Empties the current item list (stored menus stay).
    void ClearMenuItems();
    /// Appends an item and returns its number. iconIndex is a position in the images,
    /// -1 for none.
    int AddMenuItem(const QString& caption, int iconIndex = -1, const QString& key = {});
    /// Keeps a copy of the current list under menuKey (replacing an earlier one).
    void StoreMenu(const QString& menuKey);
    /// Makes the list stored under menuKey current again, as it was stored.
    void RestoreMenu(const QString& menuKey);

    int menuItemCount() const { return int(m_items.size()); }
    QString menuItemCaption(int itemNumber) const;
    void SetMenuItemCaption(int itemNumber, const QString& caption);
    /// The number of the first item with this key; 0 when no item has it.
    int FindMenuItem(const QString& key) const;
    bool menuItemEnabled(int itemNumber) const;
    void SetMenuItemEnabled(int itemNumber, bool enabled);
    QString MenuItemKey(int itemNumber) const;
    bool isSeparator(int itemNumber) const;
    bool isHeading(int itemNumber) const;

    /// The number of the first item of the current list whose accelerator label ("F2",
    /// "Del", "Shift+Del", "Ctrl+P") is this key with exactly these modifiers (a keypad
    /// key counts as the same key); 0 when none is.
    int FindMenuItemByShortcut(QKeyCombination key) const;
    /// A key pressed in the owner: when it is the accelerator of an enabled item of the
    /// current list, raises Click for that item as if it were chosen and returns true.
    bool ClickByShortcut(QKeyCombination key);

    /// Opens the current list at pos (the owner's coordinates, pixels) and waits for
    /// the choice. An enabled item chosen raises Click; returns its number, or 0 when
    /// the menu was dismissed.
    int ShowMenuAt(const QPoint& pos);

    /// Builds a QMenu of the current list (the owner's child; the caller deletes it).
    /// Each action's data is the item number and its object name the item's key; the
    /// menu's object name is the key the list was stored or restored under.
    QMenu* buildMenu() const;

signals:
    /// An enabled item was chosen.
    void Click(int itemNumber);
    /// The pointer moved onto an item.
    void ItemHighlight(int itemNumber, bool enabled, bool separator);

private:
    struct Item
    {
        QString caption;
        int icon = -1;
        QString key;
        bool enabled = true;
    };

    const Item& item(int itemNumber) const;
    Item& item(int itemNumber);
    bool separatorAt(int index) const;
    bool headingAt(int index) const;

    QPointer<QWidget> m_owner;
    QList<QIcon> m_images;
    QList<Item> m_items;
    QHash<QString, QList<Item>> m_stored;
    QString m_currentKey; ///< the key the current list was stored or restored under
    bool m_settingA = false;
    int m_settingB = 0;
    bool m_settingC = false;
};
