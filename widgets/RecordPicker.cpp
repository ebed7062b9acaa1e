#include "widgets/RecordPicker.h"

#include <QListView>
#include <QProxyStyle>

RecordPickerModel::RecordPickerModel(QObject* parent) : QAbstractListModel(parent) {}

int RecordPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant RecordPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_keys.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_texts.at(index.row());
    case Qt::UserRole:
        return m_keys.at(index.row());
    default:
        return {};
    }
}

void RecordPickerModel::setEntries(PickerEntries entries)
{
    beginResetModel();
    m_keys = std::move(entries.keys);
    m_texts = std::move(entries.texts);
    m_texts.resize(m_keys.size());
    m_indexValid = false;
    m_rowOfKey.clear();
    m_sorted = true;
    for (qsizetype i = 1; i < m_texts.size() && m_sorted; ++i)
        m_sorted = comparePickerTexts(m_texts.at(i - 1), m_texts.at(i)) <= 0;
    endResetModel();
}

void RecordPickerModel::clear()
{
    setEntries({});
}

int RecordPickerModel::keyAt(int row) const
{
    return row >= 0 && row < m_keys.size() ? m_keys.at(row) : NoPickerKey;
}

QString RecordPickerModel::textAt(int row) const
{
    return row >= 0 && row < m_texts.size() ? m_texts.at(row) : QString();
}

void RecordPickerModel::rebuildIndex() const
{
    m_rowOfKey.clear();
    m_rowOfKey.reserve(m_keys.size());
    // From the end, so that a key given twice finds its first row.
    for (qsizetype i = m_keys.size() - 1; i >= 0; --i)
        m_rowOfKey.insert(m_keys.at(i), int(i));
    m_indexValid = true;
}

int RecordPickerModel::rowOfKey(int key) const
{
    if (!m_indexValid)
        rebuildIndex();
    return m_rowOfKey.value(key, -1);
}

int RecordPickerModel::lowerBound(const QString& text) const
{
    qsizetype lo = 0;
    qsizetype hi = m_texts.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (comparePickerTexts(m_texts.at(mid), text) < 0)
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
        qsizetype hi = m_texts.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi) / 2;
            if (comparePickerTexts(m_texts.at(mid), text) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        row = lo;
    } else {
        while (row < m_texts.size() && comparePickerTexts(m_texts.at(row), text) <= 0)
            ++row;
    }
    beginInsertRows({}, int(row), int(row));
    m_keys.insert(row, key);
    m_texts.insert(row, text);
    m_indexValid = false;
    endInsertRows();
    return int(row);
}

void RecordPickerModel::checkOrderAround(int row)
{
    if (!m_sorted)
        return;
    if (row > 0 && comparePickerTexts(m_texts.at(row - 1), m_texts.at(row)) > 0)
        m_sorted = false;
    if (row + 1 < m_texts.size() && comparePickerTexts(m_texts.at(row), m_texts.at(row + 1)) > 0)
        m_sorted = false;
}

bool RecordPickerModel::renameEntry(int key, const QString& text)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return false;
    m_texts[row] = text;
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
    m_keys.removeAt(row);
    m_texts.removeAt(row);
    m_indexValid = false;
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
        return row < m_texts.size() && m_texts.at(row).startsWith(prefix, Qt::CaseInsensitive) ? row
                                                                                               : -1;
    }
    for (qsizetype i = 0; i < m_texts.size(); ++i)
        if (m_texts.at(i).startsWith(prefix, Qt::CaseInsensitive))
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
    auto* style = new DropDownListStyle;
    style->setParent(this);
    setStyle(style);
    setModel(m_model);
    // Measuring every entry for the size hint would read all texts of a long list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    setCurrentIndex(-1);
}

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
    emit activated(row);
    emit textActivated(itemText(row));
    return row;
}
