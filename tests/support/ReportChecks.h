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

} // namespace ReportChecks
