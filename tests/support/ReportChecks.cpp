/*
 * Checks a laid-out report against the metrics of the font this machine actually resolves.
 * textsOutsideTheirBoxes measures each text item on its own against its box. printedBounds places
 * a text inside its box by its alignment and wrapping, and overlaps uses those bounds to compare
 * the texts of each page pairwise and against lines and frame edges. Every check returns readable
 * lines, one per problem, and an empty list when nothing is wrong.
 */
#include "tests/support/ReportChecks.h"

#include <QFontInfo>
#include <QFontMetricsF>

namespace ReportChecks {

QString usedFamily()
{
    // QFontInfo reports the family the font database matched, which can differ from the family
    // Report::font asked for.
    return QFontInfo(Report::font(8.5)).family();
}

QStringList textsOutsideTheirBoxes(const Report::Layout& layout)
{
    QStringList out;
    for (int p = 0; p < layout.pages.size(); ++p) {
        for (const Report::Item& it : layout.pages.at(p).items) {
            if (it.kind != Report::Item::Kind::Text)
                continue;
            const QFontMetricsF fm(it.font);
            const QStringList lines = it.text.split(QLatin1Char('\n'));
            double width = 0;
            // Unwrapped height is one font line per '\n'-separated line; three lines at a line
            // height of 12 need 36.
            double height = fm.height() * lines.size();
            if (it.wrap) {
                // Wrapped where the text may break: a word longer than the box still
                // runs out of it.
                const QRectF needed = fm.boundingRect(QRectF(0, 0, it.rect.width(), 1e9),
                                                      Qt::AlignLeft | Qt::TextWordWrap, it.text);
                width = needed.width();
                height = needed.height();
            } else {
                for (const QString& line : lines)
                    width = std::max(width, fm.horizontalAdvance(line));
            }
            // The 0.5 margin absorbs rounding: a text 100.4 wide passes in a 100-wide box, while
            // 100.6 is reported.
            if (width > it.rect.width() + 0.5 || height > it.rect.height() + 0.5)
                out << QStringLiteral("page %1 %2: %3 (needs %4 x %5 of %6 x %7 twips)")
                           .arg(p + 1)
                           .arg(it.control, it.text)
                           .arg(width, 0, 'f', 0)
                           .arg(height, 0, 'f', 0)
                           .arg(it.rect.width(), 0, 'f', 0)
                           .arg(it.rect.height(), 0, 'f', 0);
        }
    }
    return out;
}

QRectF printedBounds(const Report::Item& text)
{
    // AlignTop is added so the lines start at the box's top, and word wrap is added only for
    // wrapping items. boundingRect then gives the area the lines take, which may extend past the
    // box.
    const int flags = int(text.alignment) | Qt::AlignTop | (text.wrap ? int(Qt::TextWordWrap) : 0);
    return QFontMetricsF(text.font).boundingRect(text.rect, flags, text.text);
}

QStringList overlaps(const Report::Layout& layout)
{
    QStringList out;
    const auto name = [](const Report::Item& it) {
        return it.control + QStringLiteral(": ") + QString(it.text).replace(u'\n', u' ');
    };
    for (int p = 0; p < layout.pages.size(); ++p) {
        QList<const Report::Item*> texts;
        QList<std::pair<const Report::Item*, QLineF>> rules;
        for (const Report::Item& it : layout.pages.at(p).items) {
            if (it.kind == Report::Item::Kind::Text) {
                texts << &it;
            } else if (it.kind == Report::Item::Kind::Line) {
                rules.append({&it, it.line});
            } else if (it.kind == Report::Item::Kind::Box) {
                // A frame counts through its four edges rather than its area, so a text sitting
                // inside a frame is not reported; only an edge running through the text is.
                const QRectF& r = it.rect;
                for (const QLineF& edge :
                     {QLineF(r.topLeft(), r.topRight()), QLineF(r.bottomLeft(), r.bottomRight()),
                      QLineF(r.topLeft(), r.bottomLeft()), QLineF(r.topRight(), r.bottomRight())})
                    rules.append({&it, edge});
            }
        }
        // Texts that only touch (one's last line ends where the next begins) are apart.
        const auto inner = [](const Report::Item* it) {
            // Example: one text ending at y=120 and the next starting at 120 shrink to edges of
            // 119.5 and 120.5, so they do not intersect.
            return printedBounds(*it).adjusted(0.5, 0.5, -0.5, -0.5);
        };
        for (int i = 0; i < texts.size(); ++i) {
            const QRectF a = inner(texts.at(i));
            // Starting at i + 1 reports each pair once, in item order.
            for (int j = i + 1; j < texts.size(); ++j)
                if (a.intersects(inner(texts.at(j))))
                    out << QStringLiteral("page %1 %2 / %3")
                               .arg(p + 1)
                               .arg(name(*texts.at(i)), name(*texts.at(j)));
            for (const auto& [rule, line] : rules) {
                const double left = std::min(line.x1(), line.x2());
                const double right = std::max(line.x1(), line.x2());
                const double top = std::min(line.y1(), line.y2());
                const double bottom = std::max(line.y1(), line.y2());
                // Strict comparisons on the line's bounding box: a horizontal rule at y=50
                // spanning x 0 to 200 crosses a text whose inner rectangle spans y 40 to 60 and
                // has x inside that span. A rule lying exactly on the inner edge is not counted.
                if (right > a.left() && left < a.right() && bottom > a.top() && top < a.bottom())
                    out << QStringLiteral("page %1 %2 / %3 crosses it")
                               .arg(p + 1)
                               .arg(name(*texts.at(i)), rule->control);
            }
        }
    }
    return out;
}

} // namespace ReportChecks
