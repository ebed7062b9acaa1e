#pragma once

#include "printing/core/Report.h"

#include <QStringList>

namespace ReportChecks {

/// The family the documents' font resolves to on this machine.
QString usedFamily();

/// Every text of a laid-out report that does not fit its box at the font actually
/// used: wider than the box on any of its lines (wrapping texts: any word), or taller
/// than the box. One entry per text: "page N control: text (needs W of B twips)".
QStringList textsOutsideTheirBoxes(const Report::Layout& layout);

/// Where the printed lines of a text stand on its page: its box's part that the text
/// takes at its font, alignment and wrapping (wider than the box when it runs out).
QRectF printedBounds(const Report::Item& text);

/// Every pair of texts of a page whose printed lines overlap, and every text that a
/// line or a frame's edge crosses. One entry per pair: "page N a: text / b: text".
QStringList overlaps(const Report::Layout& layout);

} // namespace ReportChecks
