#include "shell/core/PickerEntries.h"

#include "data/Collation.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

// The texts come back as they were given: a leading byte-order mark is one of the
// text's characters here, not a mark for QString::fromUtf8 to drop.
QStringDecoder textDecoder()
{
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                      QStringConverter::Flag::ConvertInitialBom);
}

} // namespace

int comparePickerTexts(const QString& a, const QString& b)
{
    return Collation::compare(a, b);
}

QByteArrayView PickerEntries::bytes(qsizetype i) const
{
    const Entry& e = m_entries[size_t(i)];
    return QByteArrayView(m_text.constData() + e.offset, qsizetype(e.length));
}

QString PickerEntries::text(qsizetype i) const
{
    QStringDecoder decoder = textDecoder();
    return decoder.decode(bytes(i));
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
    // The entries are sorted by the first bytes of their sort keys, kept beside each
    // entry; only the entries that share those bytes have their whole keys made and
    // compared. A long list thus costs a few bytes an entry, not a copy of its texts.
    struct Item
    {
        quint64 head; // the sort key's first eight bytes, big-endian, zeros after its end
        quint32 entry;
    };
    const size_t n = m_entries.size();
    // Keys are made from the texts themselves, each decoded into one reused buffer.
    QStringDecoder decoder = textDecoder();
    std::vector<QChar> units;
    auto appendKey = [&](size_t i, QByteArray& out) {
        const QByteArrayView utf8 = bytes(qsizetype(i));
        units.resize(size_t(decoder.requiredSpace(utf8.size())));
        const QChar* end = decoder.appendToBuffer(units.data(), utf8);
        Collation::appendSortKey(QStringView(units.data(), end - units.data()), out);
    };
    std::vector<Item> items(n);
    QByteArray key;
    for (size_t i = 0; i < n; ++i) {
        key.clear();
        appendKey(i, key);
        quint64 head = 0;
        for (int b = 0; b < 8; ++b)
            head = head << 8 | (b < key.size() ? quint8(key.at(b)) : 0u);
        items[i] = {head, quint32(i)};
    }
    // A key that begins another has the smaller head or the same, so heads never order
    // two entries against their keys.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.head < b.head; });
    QByteArray keys;
    std::vector<std::pair<quint32, quint32>> where;
    for (size_t first = 0; first < n;) {
        size_t end = first + 1;
        while (end < n && items[end].head == items[first].head)
            ++end;
        if (end - first > 1) {
            keys.clear();
            where.clear();
            for (size_t i = first; i < end; ++i) {
                const qsizetype at = keys.size();
                appendKey(items[i].entry, keys);
                where.emplace_back(quint32(at), quint32(keys.size() - at));
                items[i].head = i - first; // now the place of its key in where
            }
            const char* k = keys.constData();
            std::sort(items.begin() + qsizetype(first), items.begin() + qsizetype(end),
                      [&](const Item& a, const Item& b) {
                          const auto [offA, lenA] = where[size_t(a.head)];
                          const auto [offB, lenB] = where[size_t(b.head)];
                          const int c = std::memcmp(k + offA, k + offB, std::min(lenA, lenB));
                          if (c != 0)
                              return c < 0;
                          if (lenA != lenB)
                              return lenA < lenB;
                          return m_entries[a.entry].key < m_entries[b.entry].key;
                      });
        }
        first = end;
    }
    std::vector<Entry> sorted;
    sorted.reserve(n);
    for (const Item& i : items)
        sorted.push_back(m_entries[i.entry]);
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
