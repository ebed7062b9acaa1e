#pragma once

// The print dialog's choices of pages and copies as probe arguments: FromPage=N,
// ToPage=N, Copies=N and Collate=True|False, set on a printer as the dialog leaves them.

#include "printing/core/Report.h"

#include <QString>
#include <QStringList>

namespace Probe {

/// Removes the print dialog's KEY=VALUE arguments (any letter case) from args and
/// returns them.
QStringList takePrintKeys(QStringList& args);

/// Prints layout to file through the routine of the print dialog's OK for "Print to
/// File", the printer set from keys as the dialog leaves it; returns the pages written.
/// A range outside the document, copies below one or a failure throws Error.
int printToFile(const Report::Layout& layout, const QString& file, const QStringList& keys,
                const QString& title = {});

} // namespace Probe
