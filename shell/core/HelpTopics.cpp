/*
 * Finds the anchor named "ctx" plus a context number in a help page and returns the surrounding
 * text as rich text for a popup. popupText takes the first such anchor, then openingBefore finds
 * the last paragraph or heading opened before it; the anchor must lie before that element's
 * closing tag. A paragraph yields its content without empty named anchors. A heading yields its
 * title in bold, stripped of anchor tags, followed by the next block only when that block is a
 * paragraph. popupTextOfFile reads the file as UTF-8 and hands it to popupText.
 */
#include "shell/core/HelpTopics.h"

#include "files/PlainFile.h"

#include <QFile>
#include <QRegularExpression>

namespace HelpTopics {

namespace {

/// The element (p or h1..h6) whose opening tag is the last one before pos, and where
/// its content starts; an empty name when none opens before pos.
struct Opening
{
    QString name;
    qsizetype contentStart = -1;
};

Opening openingBefore(const QString& html, qsizetype pos)
{
    // The tag name must be followed by a blank or ">", so "<pre>" or "<param>" is not taken for
    // "<p".
    static const QRegularExpression tag(QStringLiteral(R"rx(<(p|h[1-6])(\s[^>]*)?>)rx"),
                                        QRegularExpression::CaseInsensitiveOption);
    Opening found;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Matches come in document order, so the first one at or after pos ends the scan, and
        // found keeps the last one before it.
        if (m.capturedStart() >= pos)
            break;
        found = {m.captured(1).toLower(), m.capturedEnd()};
    }
    return found;
}

/// The content of the element that starts at from, up to its closing tag.
QString contentUpTo(const QString& html, qsizetype from, const QString& name)
{
    const qsizetype end = html.indexOf(QStringLiteral("</") + name, from, Qt::CaseInsensitive);
    // Without a closing tag, the content runs to the end of the document.
    return (end < 0 ? html.mid(from) : html.mid(from, end - from)).trimmed();
}

} // namespace

QString popupText(const QString& html, int context)
{
    const QRegularExpression anchorRx(
        QStringLiteral(R"rx(<a\s+name\s*=\s*"ctx%1"[^>]*>)rx").arg(context),
        QRegularExpression::CaseInsensitiveOption);
    // Only the first anchor with this number is used.
    const auto anchor = anchorRx.match(html);
    if (!anchor.hasMatch())
        return {};
    const Opening opening = openingBefore(html, anchor.capturedStart());
    if (opening.name.isEmpty())
        return {};
    // The anchor must stand inside that element, not after its end.
    const qsizetype closed = html.indexOf(QStringLiteral("</") + opening.name, opening.contentStart,
                                          Qt::CaseInsensitive);
    if (closed >= 0 && closed < anchor.capturedStart())
        return {};

    static const QRegularExpression emptyAnchor(
        QStringLiteral(R"rx(<a\s+name\s*=\s*"[^"]*"[^>]*>\s*</a>)rx"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyAnchor(QStringLiteral(R"rx(</?a(\s[^>]*)?>)rx"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (opening.name == QLatin1String("p"))
        return contentUpTo(html, opening.contentStart, opening.name).remove(emptyAnchor);

    // A chapter: its title and the paragraph that opens it.
    QString title = contentUpTo(html, opening.contentStart, opening.name).remove(anyAnchor);
    QString text = QStringLiteral("<b>") + title + QStringLiteral("</b>");
    const qsizetype afterHeading = html.indexOf(QStringLiteral("</") + opening.name,
                                                opening.contentStart, Qt::CaseInsensitive);
    static const QRegularExpression nextBlock(QStringLiteral(R"rx(<(p|h[1-6])(\s[^>]*)?>)rx"),
                                              QRegularExpression::CaseInsensitiveOption);
    // When the heading has no closing tag, the search starts at the end of the text and finds
    // nothing, so the popup is the title alone.
    const auto next = nextBlock.match(html, afterHeading < 0 ? html.size() : afterHeading);
    // A block that follows the heading is added only when it is a paragraph; another heading adds
    // nothing.
    if (next.hasMatch() && next.captured(1).compare(QLatin1String("p"), Qt::CaseInsensitive) == 0)
        text += QStringLiteral("<p>") +
                contentUpTo(html, next.capturedEnd(), QStringLiteral("p")).remove(emptyAnchor) +
                QStringLiteral("</p>");
    return text;
}

QString popupTextOfFile(const QString& helpFile, int context)
{
    QByteArray bytes;
    QString why;
    // The reason the read reports is not used; any failure gives "".
    if (!Files::readPlainFile(helpFile, bytes, why, Files::PlainFile::Links::Followed))
        return {};
    return popupText(QString::fromUtf8(bytes), context);
}

} // namespace HelpTopics
