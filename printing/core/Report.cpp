#include "printing/core/Report.h"

#include "shell/core/TextFile.h"

#include "data/Database.h"
#include "data/Recordset.h"
#include "shell/core/Formats.h"
#include "shell/core/modMain.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace Report {

QStringList fontFamilies()
{
    // The documents' boxes are measured for Arial. Where it is missing, a font with
    // the same widths takes its place; any other sans-serif is wider and cuts texts.
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
            QStringLiteral("Nimbus Sans")};
}

QFont font(double points, bool bold)
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(int(std::lround(points * TwipsPerPoint)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// --- Wrapping.

namespace {

/// text with a line break put into every word too wide for width (a long web address),
/// where the word reaches the box's edge; the rest wraps between words as usual.
QString breakLongWords(const QFontMetricsF& fm, const QString& text, double width)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (fm.horizontalAdvance(line) <= width)
            continue;
        QStringList words = line.split(QLatin1Char(' '));
        for (QString& word : words) {
            if (fm.horizontalAdvance(word) <= width)
                continue;
            QString broken;
            qsizetype start = 0;
            while (start < word.size()) {
                // The longest piece that fits, at least one character (with its pair).
                qsizetype end = start + 1;
                if (word.at(start).isHighSurrogate() && end < word.size())
                    ++end;
                while (end < word.size()) {
                    qsizetype next = end + 1;
                    if (word.at(end).isHighSurrogate() && next < word.size())
                        ++next;
                    if (fm.horizontalAdvance(word.mid(start, next - start)) > width)
                        break;
                    end = next;
                }
                if (!broken.isEmpty())
                    broken += QLatin1Char('\n');
                broken += word.mid(start, end - start);
                start = end;
            }
            word = broken;
        }
        line = words.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

/// text as a box of width wraps it, long words broken, and the height it needs. Only a
/// text too wide for one line is measured wrapped, and only one that still runs past
/// the edge then (a word longer than the line) is broken.
QString wrapIn(const QFontMetricsF& fm, const QString& text, double width, double& needed)
{
    needed = fm.height();
    if (!text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(text) <= width)
        return text;
    const int flags = Qt::AlignLeft | Qt::TextWordWrap;
    const QRectF box = fm.boundingRect(QRectF(0, 0, width, 1e9), flags, text);
    if (box.width() <= width + 0.5) {
        needed = box.height();
        return text;
    }
    const QString broken = breakLongWords(fm, text, width);
    needed = fm.boundingRect(QRectF(0, 0, width, 1e9), flags, broken).height();
    return broken;
}

/// The font a growing text prints in: its own, or, when a word (a piece Qt cannot break
/// between words) is wider than width, smaller until every word fits, but not below
/// smallestPoints (0: never smaller). Smaller text reads whole; a word broken in two
/// does not.
QFont fittedFont(const QFontMetricsF& fm, const QFont& font, const QString& text, double width,
                 double smallestPoints)
{
    if (smallestPoints <= 0 || font.pixelSize() <= 0 ||
        (!text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(text) <= width))
        return font;
    const int flags = Qt::AlignLeft | Qt::TextWordWrap;
    const double wide = fm.boundingRect(QRectF(0, 0, width, 1e9), flags, text).width();
    if (wide <= width + 0.5)
        return font;
    // The size in twips is the pixel size: start where the widest word would just fit
    // if widths scaled exactly, then step down until it does.
    const int smallest = int(std::ceil(smallestPoints * TwipsPerPoint));
    int pixels = std::max(smallest, int(std::floor(font.pixelSize() * width / wide)));
    QFont f = font;
    for (;; --pixels) {
        f.setPixelSize(pixels);
        if (pixels <= smallest ||
            QFontMetricsF(f).boundingRect(QRectF(0, 0, width, 1e9), flags, text).width() <=
                width + 0.5)
            return f;
    }
}

/// What a text control shows, with its line breaks as "\n".
QString shownLines(const Control& c)
{
    QString t = c.shownText();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace

// --- Controls and sections.

QString Control::shownText() const
{
    switch (kind) {
    case ControlKind::Label:
        return text;
    case ControlKind::Field:
        return formatValue(value, outputFormat);
    default:
        return {};
    }
}

Control Control::label(const QString& name, const QRectF& rect, const QString& text,
                       const QFont& font, Qt::Alignment alignment)
{
    Control c;
    c.name = name;
    c.kind = ControlKind::Label;
    c.rect = rect;
    c.text = text;
    c.font = font;
    c.alignment = alignment;
    return c;
}

Control Control::field(const QString& name, const QRectF& rect, const QString& dataField,
                       const QFont& font, Qt::Alignment alignment)
{
    Control c = label(name, rect, {}, font, alignment);
    c.kind = ControlKind::Field;
    c.dataField = dataField;
    return c;
}

Control Control::lineFrom(const QString& name, const QPointF& from, const QPointF& to)
{
    Control c;
    c.name = name;
    c.kind = ControlKind::Line;
    c.line = QLineF(from, to);
    return c;
}

Control Control::box(const QString& name, const QRectF& rect)
{
    Control c;
    c.name = name;
    c.kind = ControlKind::Box;
    c.rect = rect;
    return c;
}

Control Control::image(const QString& name, const QRectF& rect, const QImage& picture)
{
    Control c;
    c.name = name;
    c.kind = ControlKind::Picture;
    c.rect = rect;
    c.picture = picture;
    return c;
}

UnknownName::UnknownName(const QString& name)
    : std::runtime_error("The report has nothing named " + name.toStdString())
{}

Control& Section::control(const QString& controlName)
{
    for (Control& c : controls)
        if (c.name == controlName)
            return c;
    throw UnknownName(controlName);
}

const Control* Section::find(const QString& controlName) const
{
    for (const Control& c : controls)
        if (c.name == controlName)
            return &c;
    return nullptr;
}

Control& Definition::control(const QString& name)
{
    auto look = [&name](Section& s) -> Control* {
        for (Control& c : s.controls)
            if (c.name == name)
                return &c;
        return nullptr;
    };
    for (Section* s : {&reportHeader, &pageHeader, &detail, &pageFooter, &reportFooter})
        if (Control* c = look(*s))
            return *c;
    for (Group& g : groups) {
        if (Control* c = look(g.header))
            return *c;
        if (Control* c = look(g.footer))
            return *c;
    }
    throw UnknownName(name);
}

Section& Definition::section(const QString& name)
{
    for (Section* s : {&reportHeader, &pageHeader, &detail, &pageFooter, &reportFooter})
        if (s->name == name)
            return *s;
    for (Group& g : groups) {
        if (g.header.name == name)
            return g.header;
        if (g.footer.name == name)
            return g.footer;
    }
    throw UnknownName(name);
}

// --- Rows.

Rows Rows::fromRecordset(Recordset& rs)
{
    Rows rows(rs.fieldNames());
    const int n = int(rows.m_columns.size());
    if (rs.bof() && rs.eof())
        return rows;
    rs.moveFirst();
    while (!rs.eof()) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.append(rs.field(i));
        rows.m_rows.append(std::move(values));
        rs.moveNext();
    }
    return rows;
}

int Rows::column(const QString& name) const
{
    return fieldPlace(m_columns, name);
}

QVariant Rows::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0)
        return {};
    const QVariantList& r = m_rows.at(row);
    return column < r.size() ? r.at(column) : QVariant();
}

QVariant Rows::value(int row, const QString& name) const
{
    return value(row, column(name));
}

QVariant Run::value(const QString& column) const
{
    return rows ? rows->value(row, column) : QVariant();
}

void Run::addTocEntry(const QString& text)
{
    m_pendingToc.append(text);
}

// --- Values as text.

QString formatValue(const QVariant& value, const QString& outputFormat)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return Formats::date(value);
    default:
        return value.toString();
    }
    const double v = value.toDouble();
    if (outputFormat.isEmpty()) {
        if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
            return QLocale().toString(value.toLongLong()).remove(QLocale().groupSeparator());
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(v, 'g', 15);
    }
    const qsizetype point = outputFormat.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0)
        for (qsizetype i = point + 1; i < outputFormat.size(); ++i)
            if (outputFormat.at(i) == QLatin1Char('0') || outputFormat.at(i) == QLatin1Char('#'))
                ++decimals;
    const bool grouped = outputFormat.contains(QLatin1Char(','));
    return Formats::number(v, decimals, grouped);
}

// --- Layout.

class Engine
{
public:
    Engine(Definition& d, const Rows& rows, const Progress& progress)
        : d(d), rows(rows), progress(progress)
    {
        run.rows = &rows;
        layout.page = d.page;
    }

    Layout go()
    {
        if (d.reportStart)
            d.reportStart(run);
        startPage();
        const int n = rows.count();
        const int groupCount = int(d.groups.size());
        QList<int> groupColumns;
        for (const Group& g : d.groups)
            groupColumns.append(g.header.groupField.isEmpty() ? -1
                                                              : rows.column(g.header.groupField));
        for (int i = 0; i < n; ++i) {
            // The outermost group whose value changed breaks itself and every inner one.
            int level = i == 0 ? 0 : groupCount;
            if (i > 0)
                for (int g = 0; g < groupCount; ++g)
                    if (!d.groups.at(g).header.groupField.isEmpty() &&
                        !sameValue(rows.value(i - 1, groupColumns.at(g)),
                                   rows.value(i, groupColumns.at(g)))) {
                        level = g;
                        break;
                    }
            if (i > 0) {
                run.row = i - 1;
                for (int g = groupCount - 1; g >= level; --g)
                    groupFooter(g);
            }
            run.row = i;
            for (int g = level; g < groupCount; ++g)
                groupHeader(g);
            place(d.detail,
                  d.detailFormat ? [this] { d.detailFormat(run); } : std::function<void()>());
            if (progress && (i + 1) % 250 == 0)
                progress(i + 1, n);
        }
        if (n > 0) {
            run.row = n - 1;
            for (int g = groupCount - 1; g >= 0; --g)
                groupFooter(g);
        } else {
            // Groups over all rows (the headings and totals of a document) print once.
            for (int g = 0; g < groupCount; ++g)
                if (d.groups.at(g).header.groupField.isEmpty())
                    groupHeader(g);
            for (int g = groupCount - 1; g >= 0; --g)
                if (d.groups.at(g).header.groupField.isEmpty())
                    groupFooter(g);
        }
        place(d.reportFooter, {});
        finishPage();
        if (progress)
            progress(n, n);
        return std::move(layout);
    }

private:
    struct Formatted
    {
        double height = 0;
        QList<double> shift;  ///< per control: how far it moves down
        QList<double> growth; ///< per control: how much taller it gets
        /// per control that wraps: the text measured, and as printed (long words
        /// broken) in its font
        QList<QString> measured, printed;
        QList<QFont> fonts;
        QList<double> leads; ///< how far a text made smaller starts lower (on its baseline)
    };

    /// The largest rectangle of the picture's proportions within box, centred in it.
    static QRectF fitted(const QSize& picture, const QRectF& box)
    {
        const QSizeF size = QSizeF(picture).scaled(box.size(), Qt::KeepAspectRatio);
        QRectF r(QPointF(), size);
        r.moveCenter(box.center());
        return r;
    }

    static bool sameValue(const QVariant& a, const QVariant& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        return a.toString() == b.toString();
    }

    void groupHeader(int g)
    {
        Section& s = d.groups[g].header;
        place(s,
              d.groupHeaderFormat ? [this, g] { d.groupHeaderFormat(run, g); }
                                  : std::function<void()>(),
              d.detail.visible ? rowHeight() : 0);
    }

    /// The current row's detail as tall as it is before its handler runs (a row whose
    /// text wraps is taller than declared); the declared height when there is no row.
    double rowHeight()
    {
        if (run.row < 0 || run.row >= rows.count())
            return d.detail.height;
        bind(d.detail);
        return measure(d.detail).height;
    }

    void groupFooter(int g)
    {
        place(d.groups[g].footer, d.groupFooterFormat ? [this, g] { d.groupFooterFormat(run, g); }
                                                      : std::function<void()>());
    }

    double bodyBottom() const { return d.page.height() - d.page.bottom - footerHeight; }

    void bind(Section& s)
    {
        for (Control& c : s.controls)
            if (c.kind == ControlKind::Field && !c.dataField.isEmpty())
                c.value = rows.value(run.row, rows.column(c.dataField));
    }

    const QFontMetricsF& metrics(const QFont& f)
    {
        const QString key = f.key();
        auto it = fontMetrics.find(key);
        if (it == fontMetrics.end())
            it = fontMetrics.insert(key, QFontMetricsF(f));
        return it.value();
    }

    /// How much lower a text in font starts than in designed, so that their first lines
    /// share a baseline.
    double lead(const QFont& designed, const QFont& font)
    {
        return font == designed ? 0.0 : metrics(designed).ascent() - metrics(font).ascent();
    }

    /// The text of a control that wraps as it prints, long words broken, the height it
    /// needs and the font it prints in.
    WrappedText wrapped(const Control& c, const QString& text)
    {
        WrappedText w;
        w.font = fittedFont(metrics(c.font), c.font, text, c.rect.width(), c.smallestPoints);
        w.text = wrapIn(metrics(w.font), text, c.rect.width(), w.height);
        return w;
    }

    /// Heights after growth, computed from the controls as they are now.
    Formatted measure(const Section& s)
    {
        Formatted f;
        const int n = int(s.controls.size());
        f.shift.fill(0, n);
        f.growth.fill(0, n);
        f.measured.resize(n);
        f.printed.resize(n);
        f.fonts.resize(n);
        f.leads.fill(0, n);
        f.height = s.height;
        for (int i = 0; i < n; ++i) {
            const Control& c = s.controls.at(i);
            if (!c.canGrow || !c.visible ||
                (c.kind != ControlKind::Label && c.kind != ControlKind::Field))
                continue;
            const QString t = shownLines(c);
            if (t.isEmpty())
                continue;
            const WrappedText w = wrapped(c, t);
            f.measured[i] = t;
            f.printed[i] = w.text;
            f.fonts[i] = w.font;
            f.leads[i] = lead(c.font, w.font);
            const double needed = f.leads.at(i) + w.height;
            if (needed > c.rect.height())
                f.growth[i] = needed - c.rect.height();
        }
        // What a control without text gives up: its whole height. Its text, unlike its
        // visibility, is known before the section's handler runs (a bound field's value),
        // so the room a row needs is known before it is placed.
        QList<double> freed;
        freed.fill(0, n);
        for (int i = 0; i < n; ++i) {
            const Control& c = s.controls.at(i);
            if (c.canShrink && (c.kind == ControlKind::Label || c.kind == ControlKind::Field) &&
                shownLines(c).isEmpty())
                freed[i] = c.rect.height();
        }
        const auto below = [&s](int j, double bottom) {
            const Control& o = s.controls.at(j);
            const double top =
                o.kind == ControlKind::Line ? std::min(o.line.y1(), o.line.y2()) : o.rect.top();
            return top >= bottom - 0.5;
        };
        double most = 0, mostFreed = 0;
        QList<double> up;
        up.fill(0, n);
        for (int i = 0; i < n; ++i) {
            if (f.growth.at(i) <= 0 && freed.at(i) <= 0)
                continue;
            most = std::max(most, f.growth.at(i));
            mostFreed = std::max(mostFreed, freed.at(i));
            const double bottom = s.controls.at(i).rect.bottom();
            for (int j = 0; j < n; ++j) {
                if (j == i || !below(j, bottom))
                    continue;
                f.shift[j] = std::max(f.shift.at(j), f.growth.at(i));
                up[j] = std::max(up.at(j), freed.at(i));
            }
        }
        for (int j = 0; j < n; ++j)
            f.shift[j] -= up.at(j);
        f.height += most - mostFreed;
        return f;
    }

    /// Formats and places a section at the cursor, starting a new page when it does not
    /// fit. extra: room that must remain below it (a group header's first row).
    void place(Section& s, const std::function<void()>& handler, double extra = 0)
    {
        if (!s.visible)
            return;
        bind(s);
        // Fit is judged before the handler so that a section moving to the next page is
        // formatted after that page has started.
        Formatted f = measure(s);
        if (!fits(f.height + extra) && !pageIsEmpty())
            newPage();
        run.m_pendingToc.clear();
        if (handler) {
            handler();
            if (!s.visible)
                return;
            f = measure(s);
            if (!fits(f.height) && !pageIsEmpty())
                newPage();
        }
        for (const QString& t : std::as_const(run.m_pendingToc))
            layout.toc.append({t, int(layout.pages.size()) - 1});
        run.m_pendingToc.clear();
        put(s, f, d.page.left, cursor, layout.pages.last());
        cursor += f.height;
    }

    bool fits(double height) const { return cursor + height <= bodyBottom() + 0.5; }
    bool pageIsEmpty() const { return cursor <= bodyTop + 0.5; }

    void put(const Section& s, const Formatted& f, double x, double y, Page& page)
    {
        for (int i = 0; i < s.controls.size(); ++i) {
            const Control& c = s.controls.at(i);
            if (!c.visible)
                continue;
            const double dy = y + f.shift.at(i);
            Item it;
            it.control = c.name;
            it.section = s.name;
            it.lineWidth = c.lineWidth;
            switch (c.kind) {
            case ControlKind::Label:
            case ControlKind::Field:
                it.kind = Item::Kind::Text;
                it.text = shownLines(c);
                if (it.text.isEmpty())
                    continue;
                // As measured; a text changed since (a page footer set at the page's
                // start) is wrapped again.
                it.font = c.font;
                if (c.canGrow && it.text == f.measured.value(i)) {
                    it.text = f.printed.at(i);
                    it.font = f.fonts.at(i);
                } else if (c.canGrow) {
                    const WrappedText w = wrapped(c, it.text);
                    it.text = w.text;
                    it.font = w.font;
                }
                it.rect = c.rect.translated(x, dy);
                it.rect.setHeight(c.rect.height() + f.growth.at(i));
                // A text made smaller keeps the first line's baseline of its neighbours.
                it.lead = lead(c.font, it.font);
                it.rect.setTop(it.rect.top() + it.lead);
                it.alignment = c.alignment;
                it.wrap = c.canGrow;
                break;
            case ControlKind::Line:
                it.kind = Item::Kind::Line;
                it.line = c.line.translated(x, dy);
                break;
            case ControlKind::Box:
                it.kind = Item::Kind::Box;
                it.rect = c.rect.translated(x, dy);
                break;
            case ControlKind::Picture:
                if (c.picture.isNull())
                    continue;
                it.kind = Item::Kind::Picture;
                it.rect = fitted(c.picture.size(), c.rect.translated(x, dy));
                it.picture = c.picture;
                break;
            }
            page.items.append(std::move(it));
        }
    }

    void startPage()
    {
        layout.pages.append(Page());
        ++run.page;
        if (d.pageStart)
            d.pageStart(run);
        cursor = d.page.top;
        // The page footer is formatted now: its height decides the room of the page.
        footer = Formatted();
        footerHeight = 0;
        if (d.pageFooter.visible) {
            bind(d.pageFooter);
            footer = measure(d.pageFooter);
            footerHeight = footer.height;
        }
        if (layout.pages.size() == 1 && d.reportHeader.visible) {
            bind(d.reportHeader);
            const Formatted f = measure(d.reportHeader);
            put(d.reportHeader, f, d.page.left, cursor, layout.pages.last());
            cursor += f.height;
        }
        if (d.pageHeader.visible) {
            bind(d.pageHeader);
            const Formatted f = measure(d.pageHeader);
            put(d.pageHeader, f, d.page.left, cursor, layout.pages.last());
            cursor += f.height;
        }
        bodyTop = cursor;
    }

    void finishPage()
    {
        if (d.pageFooter.visible)
            put(d.pageFooter, footer, d.page.left, bodyBottom(), layout.pages.last());
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    Definition& d;
    const Rows& rows;
    const Progress& progress;
    Run run;
    Layout layout;
    double cursor = 0;
    double bodyTop = 0;
    double footerHeight = 0;
    Formatted footer;
    QHash<QString, QFontMetricsF> fontMetrics;
};

WrappedText wrapText(const QString& text, const QFont& font, double width, double smallestPoints)
{
    WrappedText w;
    w.font = fittedFont(QFontMetricsF(font), font, text, width, smallestPoints);
    w.text = wrapIn(QFontMetricsF(w.font), text, width, w.height);
    return w;
}

Layout layOut(Definition& definition, const Rows& rows, const Progress& progress)
{
    return Engine(definition, rows, progress).go();
}

QStringList Layout::pageTexts(int page) const
{
    QList<const Item*> texts;
    if (page < 0 || page >= pages.size())
        return {};
    for (const Item& it : pages.at(page).items)
        if (it.kind == Item::Kind::Text)
            texts.append(&it);
    std::stable_sort(texts.begin(), texts.end(), [](const Item* a, const Item* b) {
        const double lineA = a->rect.top() - a->lead, lineB = b->rect.top() - b->lead;
        if (std::abs(lineA - lineB) > 0.5)
            return lineA < lineB;
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const Item* it : texts)
        out.append(it->text);
    return out;
}

// --- Painting.

namespace {

/// A picture in shades of gray, its transparent parts kept transparent.
QImage grayed(const QImage& picture)
{
    QImage gray = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB32);
    for (int y = 0; y < gray.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(gray.scanLine(y));
        for (int x = 0; x < gray.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return gray;
}

} // namespace

void paintPage(QPainter& painter, const Layout& layout, int page, double dpiX, double dpiY,
               bool grayscale)
{
    if (page < 0 || page >= layout.pages.size())
        return;
    painter.save();
    painter.scale(dpiX / TwipsPerInch, dpiY / TwipsPerInch);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const Item& it : layout.pages.at(page).items) {
        switch (it.kind) {
        case Item::Kind::Text:
            painter.setPen(Qt::black);
            painter.setFont(it.font);
            painter.drawText(it.rect,
                             int(it.alignment) | Qt::AlignTop | (it.wrap ? Qt::TextWordWrap : 0),
                             it.text);
            break;
        case Item::Kind::Line:
            painter.setPen(QPen(Qt::black, it.lineWidth));
            painter.drawLine(it.line);
            break;
        case Item::Kind::Box:
            painter.setPen(QPen(Qt::black, it.lineWidth));
            painter.drawRect(it.rect);
            break;
        case Item::Kind::Picture:
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(it.rect, grayscale ? grayed(it.picture) : it.picture);
            break;
        }
    }
    painter.restore();
}

QList<int> printedPages(int pageCount, const PrintChoice& choice, bool outputMakesCopies)
{
    QList<int> range;
    if (pageCount < 1)
        return range;
    int from = 1, to = pageCount;
    if (choice.fromPage > 0 || choice.toPage > 0) {
        from = std::clamp(choice.fromPage, 1, pageCount);
        to = std::clamp(choice.toPage > 0 ? choice.toPage : pageCount, from, pageCount);
    }
    for (int p = from; p <= to; ++p)
        range.append(p - 1);
    if (choice.reverse)
        std::reverse(range.begin(), range.end());
    const int copies = outputMakesCopies ? 1 : std::max(1, choice.copies);
    QList<int> pages;
    pages.reserve(range.size() * copies);
    if (choice.collate) {
        for (int c = 0; c < copies; ++c)
            pages += range;
    } else {
        for (int p : std::as_const(range))
            for (int c = 0; c < copies; ++c)
                pages.append(p);
    }
    return pages;
}

bool paint(const Layout& layout, QPagedPaintDevice& device)
{
    QList<int> pages;
    for (int p = 0; p < layout.pages.size(); ++p)
        pages.append(p);
    return paint(layout, device, pages);
}

bool paint(const Layout& layout, QPagedPaintDevice& device, const QList<int>& pages, bool grayscale)
{
    const QPageSize size(
        QSizeF(layout.page.paperWidth / TwipsPerInch, layout.page.paperHeight / TwipsPerInch),
        QPageSize::Inch);
    device.setPageLayout(
        QPageLayout(size, layout.page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(painter, layout, pages.at(i), device.logicalDpiX(), device.logicalDpiY(),
                  grayscale);
    }
    return painter.end();
}

bool writePdf(const Layout& layout, const QString& path, QString& error, const QString& title)
{
    return writePdf(layout, printedPages(int(layout.pages.size()), {}), path, error, title);
}

bool writePdf(const Layout& layout, const QList<int>& pages, const QString& path, QString& error,
              const QString& title, bool grayscale)
{
    error.clear();
    const auto fail = [&](const QString& reason) {
        error = LoadResStringEx(10856, {{QStringLiteral("%1"), path}});
        if (!reason.isEmpty())
            error += QStringLiteral("\r\n") + reason;
        return false;
    };
    // Painted into memory, then written through the program's one checked writer: a
    // temporary name, every write and the sync checked, the database's permissions,
    // and only then renamed over the old file, so a full disk never leaves a broken
    // or empty PDF in its place.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Dorvanel"));
        if (!title.isEmpty())
            writer.setTitle(title);
        if (!paint(layout, writer, pages, grayscale))
            return fail({});
    }
    QString reason;
    if (!Files::writeChecked(path, buffer.data(), TextFile::databaseMode(), reason))
        return fail(reason);
    return true;
}

} // namespace Report
