/*
 * Holds the picker's entries in a list model and shows them in a combo box. The model builds a
 * key-to-row index at the first key lookup and then patches it on each insert and removal. A flag
 * records whether the texts are in order, which picks binary or linear search. Each picker edit
 * saves the selected key first and selects it again afterwards, so the selection follows its entry
 * rather than its row.
 */
#include "widgets/RecordPicker.h"

#include <QListView>
#include <QProxyStyle>

#include <algorithm>

RecordPickerModel::RecordPickerModel(QObject* parent) : QAbstractListModel(parent) {}

int RecordPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant RecordPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_entries.text(index.row());
    case Qt::UserRole:
        return m_entries.key(index.row());
    default:
        return {};
    }
}

void RecordPickerModel::setEntries(PickerEntries entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    // The index is dropped and rebuilt on the next key lookup; shrink_to_fit frees the memory of a
    // long previous list.
    m_indexValid = false;
    m_byKey.clear();
    m_byKey.shrink_to_fit();
    // The order flag comes from the entries as given; nothing here sorts them.
    m_sorted = m_entries.isSorted();
    endResetModel();
}

void RecordPickerModel::clear()
{
    setEntries({});
}

int RecordPickerModel::keyAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.key(row) : NoPickerKey;
}

QString RecordPickerModel::textAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.text(row) : QString();
}

void RecordPickerModel::rebuildIndex() const
{
    m_byKey.clear();
    m_byKey.reserve(size_t(m_entries.size()));
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_byKey.emplace_back(m_entries.key(i), int(i));
    // By key, then row: a key given twice finds its first row.
    std::sort(m_byKey.begin(), m_byKey.end());
    m_indexValid = true;
}

int RecordPickerModel::rowOfKey(int key) const
{
    if (!m_indexValid)
        rebuildIndex();
    // Pairs compare key first and then row, so {key, -1} falls before every row of key and
    // lower_bound lands on its first row.
    const auto it = std::lower_bound(m_byKey.cbegin(), m_byKey.cend(), std::pair{key, -1});
    return it != m_byKey.cend() && it->first == key ? it->second : -1;
}

// Binary search for the first row whose text does not sort below text; it is meaningful only while
// the entries are sorted.
int RecordPickerModel::lowerBound(const QString& text) const
{
    qsizetype lo = 0;
    qsizetype hi = m_entries.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (comparePickerTexts(m_entries.text(mid), text) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return int(lo);
}

int RecordPickerModel::addEntry(int key, const QString& text)
{
    qsizetype row = 0;
    if (m_sorted) {
        qsizetype lo = 0;
        qsizetype hi = m_entries.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi) / 2;
            // Using <= places a new entry after all equal texts: with texts A, B, B, C, a new B
            // goes to row 3.
            if (comparePickerTexts(m_entries.text(mid), text) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        row = lo;
    } else {
        // Unsorted, the entry goes before the first text that sorts after it, or at the end.
        while (row < m_entries.size() && comparePickerTexts(m_entries.text(row), text) <= 0)
            ++row;
    }
    beginInsertRows({}, int(row), int(row));
    m_entries.insert(row, key, text);
    // With no index built yet there is nothing to patch; the next lookup builds it with the new
    // row.
    if (m_indexValid) {
        // Rows at or after the new one move down by one first: inserting at row 1 of three makes
        // old rows 1 and 2 into 2 and 3.
        for (auto& [k, r] : m_byKey)
            if (r >= row)
                ++r;
        const std::pair entry{key, int(row)};
        m_byKey.insert(std::lower_bound(m_byKey.begin(), m_byKey.end(), entry), entry);
    }
    endInsertRows();
    return int(row);
}

void RecordPickerModel::checkOrderAround(int row)
{
    // Once cleared, the flag stays off until setEntries; a rename can make the list unsorted but
    // never sorted again.
    if (!m_sorted)
        return;
    const QString text = m_entries.text(row);
    if (row > 0 && comparePickerTexts(m_entries.text(row - 1), text) > 0)
        m_sorted = false;
    if (row + 1 < m_entries.size() && comparePickerTexts(text, m_entries.text(row + 1)) > 0)
        m_sorted = false;
}

bool RecordPickerModel::renameEntry(int key, const QString& text)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return false;
    m_entries.setText(row, text);
    checkOrderAround(row);
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

int RecordPickerModel::removeKey(int key)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return -1;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    // rowOfKey has built the index, so the exact pair of key and row is present for erase.
    const auto gone = std::lower_bound(m_byKey.begin(), m_byKey.end(), std::pair{key, row});
    m_byKey.erase(gone);
    for (auto& [k, r] : m_byKey)
        if (r > row)
            --r;
    endRemoveRows();
    return row;
}

int RecordPickerModel::findPrefix(const QString& prefix) const
{
    if (prefix.isEmpty())
        return -1;
    if (m_sorted) {
        // Texts that begin with prefix (letter case ignored) sort together, right
        // at the place where prefix itself would go.
        const int row = lowerBound(prefix);
        return row < m_entries.size() && m_entries.text(row).startsWith(prefix, Qt::CaseInsensitive)
                   ? row
                   : -1;
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries.text(i).startsWith(prefix, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

namespace {

// The list drops down below the picker, as wide as the picker. The popup form of some
// styles first measures every entry's text to widen itself, which takes a noticeable
// moment with tens of thousands of entries.
class DropDownListStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

RecordPicker::RecordPicker(QWidget* parent)
    : QComboBox(parent), m_model(new RecordPickerModel(this))
{
    setEditable(false);
    // The style is parented to the picker so it is deleted with it; setStyle does not take
    // ownership.
    auto* style = new DropDownListStyle;
    style->setParent(this);
    setStyle(style);
    setModel(m_model);
    // Measuring every entry for the size hint would read all texts of a long list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    // Uniform item sizes let the list take one row's height for all rows rather than measuring
    // each entry.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    setCurrentIndex(-1);
}

// setCurrentIndex still raises currentIndexChanged but never activated, which stands for a
// person's choice.
void RecordPicker::selectRowQuietly(int row)
{
    if (currentIndex() != row)
        setCurrentIndex(row);
}

void RecordPicker::setEntries(PickerEntries entries)
{
    m_model->setEntries(std::move(entries));
    m_shownKey = NoPickerKey;
    selectRowQuietly(-1);
}

void RecordPicker::clearEntries()
{
    setEntries({});
}

int RecordPicker::currentKey() const
{
    return m_model->keyAt(currentIndex());
}

bool RecordPicker::selectKey(int key)
{
    if (key == NoPickerKey) {
        selectRowQuietly(-1);
        return true;
    }
    const int row = m_model->rowOfKey(key);
    if (row < 0)
        return false;
    selectRowQuietly(row);
    return true;
}

void RecordPicker::clearSelection()
{
    selectRowQuietly(-1);
}

void RecordPicker::restoreShown()
{
    // With no key shown, selectKey(NoPickerKey) clears the selection and succeeds; a shown key no
    // longer in the list also ends with nothing selected.
    if (!selectKey(m_shownKey))
        selectRowQuietly(-1);
}

bool RecordPicker::showKey(int key)
{
    if (!selectKey(key))
        return false;
    m_shownKey = key;
    return true;
}

int RecordPicker::addEntry(int key, const QString& text)
{
    const int selected = currentKey();
    const int row = m_model->addEntry(key, text);
    // The list may have selected the first entry added to it; keep the selection.
    selectKey(selected);
    return row;
}

bool RecordPicker::renameEntry(int key, const QString& text)
{
    const int selected = currentKey();
    if (!m_model->renameEntry(key, text))
        return false;
    selectKey(selected);
    update();
    return true;
}

bool RecordPicker::removeKey(int key)
{
    const int selected = currentKey();
    const int row = m_model->removeKey(key);
    if (row < 0)
        return false;
    if (m_shownKey == key)
        m_shownKey = NoPickerKey;
    // When the selected entry goes, the entry that moved into its row is selected, or the first
    // when the last row went: removing row 4 of five leaves four and selects row 0.
    if (selected == key) {
        const int n = count();
        selectRowQuietly(n == 0 ? -1 : (row < n ? row : 0));
    } else {
        selectKey(selected);
    }
    return true;
}

int RecordPicker::selectPrefix(const QString& prefix)
{
    const int row = m_model->findPrefix(prefix);
    if (row < 0)
        return -1;
    selectRowQuietly(row);
    // A prefix match counts as a choice, so activated and textActivated are raised as for a click.
    emit activated(row);
    emit textActivated(itemText(row));
    return row;
}
