#include "tests/support/ReportChecks.h"

#include <QFontInfo>
#include <QFontMetricsF>

namespace ReportChecks {

QString usedFamily()
{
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

} // namespace ReportChecks
