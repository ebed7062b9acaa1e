#pragma once

#include <QString>

/// The short topics of the help file that What's This popups show. The help file is
/// HTML; each help context number has an anchor "ctx<number>", either in a paragraph
/// (a control's topic) or in a heading (a window's chapter).
namespace HelpTopics {

/// The popup text (rich text) of a context number: the paragraph that holds its
/// anchor, or, for an anchor in a heading, the heading in bold and the paragraph after
/// it. "" when the document has no such anchor.
QString popupText(const QString& html, int context);
/// The same read from the help file; "" when the file cannot be read.
QString popupTextOfFile(const QString& helpFile, int context);

} // namespace HelpTopics
