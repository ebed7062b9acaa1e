#include "shell/core/PickerEntries.h"

#include <algorithm>
#include <cstring>
#include <numeric>

// The data layer's comparison behind its UNOCASE collation, and the sort keys that
// order texts as it does, so that entries sorted in here fall where the database's
// ORDER BY puts them.
namespace DbInternal {
int compareNoCase(const QString& a, const QString& b);
void appendSortKey(const QString& text, QByteArray& out);
} // namespace DbInternal

int comparePickerTexts(const QString& a, const QString& b)
{
    return DbInternal::compareNoCase(a, b);
}

QString PickerEntries::text(qsizetype i) const
{
    const Entry& e = m_entries[size_t(i)];
    return QString::fromUtf8(m_text.constData() + e.offset, qsizetype(e.length));
}

QList<int> PickerEntries::keys() const
{
    QList<int> out;
    out.reserve(size());
    for (const Entry& e : m_entries)
        out.append(e.key);
    return out;
}

QStringList PickerEntries::texts() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(text(i));
    return out;
}

void PickerEntries::reserve(qsizetype entries)
{
    m_entries.reserve(size_t(entries));
}

PickerEntries::Entry PickerEntries::stored(int key, const QString& text)
{
    if (m_deadBytes > m_text.size() / 2 && m_deadBytes > 4096) {
        // Renamed entries left more old text than live: keep only what is shown.
        QByteArray live;
        live.reserve(m_text.size() - m_deadBytes);
        for (Entry& e : m_entries) {
            const qsizetype at = live.size();
            live.append(m_text.constData() + e.offset, qsizetype(e.length));
            e.offset = quint32(at);
        }
        m_text = live;
        m_deadBytes = 0;
    }
    const QByteArray bytes = text.toUtf8();
    Entry e;
    e.key = key;
    e.offset = quint32(m_text.size());
    e.length = quint32(bytes.size());
    m_text.append(bytes);
    return e;
}

void PickerEntries::append(int key, const QString& text)
{
    m_entries.push_back(stored(key, text));
    m_sorted = m_entries.size() < 2;
}

void PickerEntries::insert(qsizetype i, int key, const QString& text)
{
    const Entry e = stored(key, text);
    m_entries.insert(m_entries.begin() + i, e);
    m_sorted = false;
}

void PickerEntries::setText(qsizetype i, const QString& text)
{
    const Entry e = stored(key(i), text);
    m_deadBytes += qsizetype(m_entries[size_t(i)].length);
    m_entries[size_t(i)] = e;
    m_sorted = false;
}

void PickerEntries::removeAt(qsizetype i)
{
    m_deadBytes += qsizetype(m_entries[size_t(i)].length);
    m_entries.erase(m_entries.begin() + i);
}

void PickerEntries::clear()
{
    m_entries.clear();
    m_text.clear();
    m_deadBytes = 0;
    m_sorted = true;
}

void PickerEntries::sort()
{
    // Each text's sort key is made once; the sort then compares bytes.
    const size_t n = m_entries.size();
    QByteArray keys;
    keys.reserve(m_text.size() * 2);
    std::vector<std::pair<quint32, quint32>> where(n);
    for (size_t i = 0; i < n; ++i) {
        const qsizetype at = keys.size();
        DbInternal::appendSortKey(text(qsizetype(i)), keys);
        where[i] = {quint32(at), quint32(keys.size() - at)};
    }
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), 0);
    const char* k = keys.constData();
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const auto [offA, lenA] = where[a];
        const auto [offB, lenB] = where[b];
        const int c = std::memcmp(k + offA, k + offB, std::min(lenA, lenB));
        if (c != 0)
            return c < 0;
        if (lenA != lenB)
            return lenA < lenB;
        return m_entries[a].key < m_entries[b].key;
    });
    std::vector<Entry> sorted;
    sorted.reserve(n);
    for (const quint32 i : order)
        sorted.push_back(m_entries[i]);
    m_entries = std::move(sorted);
    m_sorted = true;
}

bool PickerEntries::isSorted() const
{
    if (m_sorted)
        return true;
    QString before = size() > 0 ? text(0) : QString();
    for (qsizetype i = 1; i < size(); ++i) {
        QString now = text(i);
        if (comparePickerTexts(before, now) > 0)
            return false;
        before = std::move(now);
    }
    return true;
}
