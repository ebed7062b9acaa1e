#include "data/Collation.h"

#include <QChar>
#include <QString>

namespace Collation {

namespace {

// The weight of one UTF-16 unit. Two units weigh the same only when they fold to the
// same letter; ASCII, most of what a shop types, without a look-up.
uint weight(char16_t u)
{
    if (u < 0x80)
        return uint((u >= 'A' && u <= 'Z') ? u + 32 : u) * 4u;
    const char16_t f = QChar(u).toCaseFolded().unicode();
    switch (f) {
    case u'\u010D': // č
        return u'c' * 4u + 1;
    case u'\u0107': // ć
        return u'c' * 4u + 2;
    case u'\u0111': // đ
        return u'd' * 4u + 1;
    case u'\u0161': // š
        return u's' * 4u + 1;
    case u'\u017E': // ž
        return u'z' * 4u + 1;
    default:
        return f * 4u;
    }
}

/// Writes one weight of a sort key at p and returns where the next goes: in two bytes,
/// or in three (a first byte from 0x80 up) for the weights that do not fit in fifteen
/// bits. The first byte tells the two apart, so the bytes compare as the weights do.
char* putWeight(uint w, char* p)
{
    if (w >= 0x8000)
        *p++ = char(0x80 | (w >> 16));
    *p++ = char((w >> 8) & 0xff);
    *p++ = char(w & 0xff);
    return p;
}

/// Reads a UTF-8 text one UTF-16 unit at a time, as QString::fromUtf8 would give
/// them, without building the string.
class Utf8Units
{
public:
    Utf8Units(const void* p, qsizetype n)
        : m_p(static_cast<const uchar*>(p)), m_end(m_p + qMax<qsizetype>(n, 0))
    {}

    enum Result
    {
        Unit,
        End,
        Invalid // not plain valid UTF-8 (or a byte-order mark): decoded as a whole
    };

    Result next(char16_t& out)
    {
        if (m_low) {
            out = m_low;
            m_low = 0;
            return Unit;
        }
        if (m_p == m_end)
            return End;
        const uchar c = *m_p;
        if (c < 0x80) {
            out = c;
            ++m_p;
            return Unit;
        }
        int len = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return Invalid;
        }
        if (m_end - m_p < len)
            return Invalid;
        for (int i = 1; i < len; ++i) {
            if ((m_p[i] & 0xC0) != 0x80)
                return Invalid;
            cp = cp << 6 | (m_p[i] & 0x3F);
        }
        // A byte-order mark is dropped by the decoder at the start only: the whole
        // decoder decides.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || cp == 0xFEFF)
            return Invalid;
        m_p += len;
        if (cp >= 0x10000) {
            out = QChar::highSurrogate(cp);
            m_low = QChar::lowSurrogate(cp);
        } else {
            out = char16_t(cp);
        }
        return Unit;
    }

private:
    const uchar* m_p;
    const uchar* m_end;
    char16_t m_low = 0;
};

} // namespace

int compare(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const uint wa = weight(a[i].unicode());
        const uint wb = weight(b[i].unicode());
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareUtf8(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    // Called for every comparison of a sort: the texts are compared as they are read,
    // without building strings.
    Utf8Units x(a, na);
    Utf8Units y(b, nb);
    for (;;) {
        char16_t ca = 0;
        char16_t cb = 0;
        const Utf8Units::Result ra = x.next(ca);
        const Utf8Units::Result rb = y.next(cb);
        if (ra == Utf8Units::Invalid || rb == Utf8Units::Invalid)
            return compare(QString::fromUtf8(a, na), QString::fromUtf8(b, nb));
        if (ra == Utf8Units::End || rb == Utf8Units::End)
            return ra == rb ? 0 : (ra == Utf8Units::End ? -1 : 1);
        if (ca == cb)
            continue;
        const uint wa = weight(ca);
        const uint wb = weight(cb);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
}

void appendSortKey(QStringView text, QByteArray& out)
{
    // At most three bytes a unit: written in place, then cut to what was written.
    const qsizetype start = out.size();
    out.resize(start + 3 * text.size());
    char* p = out.data() + start;
    for (const QChar c : text)
        p = putWeight(weight(c.unicode()), p);
    out.truncate(p - out.constData());
}

} // namespace Collation
