/*
 * Decides what a link button opens from the text of a customer's web or e-mail box. schemeOf finds
 * a leading scheme name, and linkTarget uses it either to put a default prefix in front, to pass
 * an allowed address through unchanged, or to refuse with the box's message id.
 */
#include "records/core/Links.h"

#include "records/core/Records.h"

namespace Records {

namespace {

bool isSchemeChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('.');
}

// The scheme the text starts with ("" when none). A name with a dot followed by
// ":" and a digit is a host and its port, not a scheme.
QString schemeOf(const QString& t)
{
    if (t.isEmpty() || !((t.at(0) >= QLatin1Char('a') && t.at(0) <= QLatin1Char('z')) ||
                         (t.at(0) >= QLatin1Char('A') && t.at(0) <= QLatin1Char('Z'))))
        return {};
    qsizetype i = 1;
    while (i < t.size() && isSchemeChar(t.at(i)))
        ++i;
    if (i >= t.size() || t.at(i) != QLatin1Char(':'))
        return {};
    const QString name = t.left(i);
    if (name.contains(QLatin1Char('.')) && i + 1 < t.size() && t.at(i + 1).isDigit())
        return {};
    return name.toLower();
}

} // namespace

int linkBox(LinkKind kind)
{
    return kind == LinkKind::Web ? 16 : 15;
}

LinkTarget linkTarget(LinkKind kind, const QString& text)
{
    LinkTarget r;
    const QString t = trimBlanks(text);
    if (t.isEmpty())
        return r;
    const bool web = kind == LinkKind::Web;
    const LinkTarget refused{LinkTarget::Outcome::Refuse, {}, web ? 130 : 131};
    // A web text such as "localhost" has no dot and is refused before its scheme is looked at.
    if (!t.contains(web ? QLatin1Char('.') : QLatin1Char('@')))
        return refused;
    const QString scheme = schemeOf(t);
    r.outcome = LinkTarget::Outcome::Open;
    if (scheme.isEmpty()) {
        r.address = (web ? QStringLiteral("http://") : QStringLiteral("mailto:")) + t;
        return r;
    }
    // For the web, the whole prefix is checked, not just the scheme: "http:a.com" has the scheme
    // "http" but no "//", so it is refused.
    const bool allowed = web ? (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                                t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
                             : scheme == QLatin1String("mailto");
    if (!allowed)
        return refused;
    r.address = t;
    return r;
}

} // namespace Records
