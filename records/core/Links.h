#pragma once

// What the "..." buttons beside a customer's e-mail and web boxes open.

#include <QString>

namespace Records {

enum class LinkKind
{
    Web, ///< Text1(16), the web address
    Mail ///< Text1(15), the e-mail address
};

struct LinkTarget
{
    enum class Outcome
    {
        Nothing, ///< the box is empty or blank: nothing is opened, no message
        Open,    ///< open address
        Refuse   ///< show message messageId and put the focus into the box
    };
    Outcome outcome = Outcome::Nothing;
    QString address;
    int messageId = 0; ///< 130 (web) or 131 (e-mail) when refused
};

/// The rule of OpenLink. The text is trimmed of blanks. A web address needs a "." and
/// an e-mail address an "@". A text that starts, in any letter case, with "http://" or
/// "https://" (web) or "mailto:" (e-mail) is opened as it is; a text without a scheme
/// gets "http://" or "mailto:" in front; any other scheme (file:, javascript:, ftp:
/// ...) is refused, so the box can never make the desktop run or open something else.
/// "host:port" ("www.example.com:8080/x") counts as no scheme.
LinkTarget linkTarget(LinkKind kind, const QString& text);

/// The box whose text the link opens (Text1(15) or Text1(16)).
int linkBox(LinkKind kind);

} // namespace Records
