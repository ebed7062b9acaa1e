#pragma once

#include <QString>

class ColumnWidths;

class QTreeWidget;

/// The column widths (twips) and positions that the requisition windows keep in their
/// settings section as "LVWColumnWidths" and "LVWColumnPositions".
namespace ListColumns {

/// Applies the saved widths and positions to the list's columns. A value that does not
/// fit the list is skipped and reported in ErrText (53029, line 4 for widths, 5 for
/// positions); returns false then. widths remembers what was read.
bool load(QTreeWidget* list, const QString& section, QString& ErrText, ColumnWidths& widths);

/// Writes the list's current widths and positions back; a width not changed since load
/// goes back as it was read.
void save(const QTreeWidget* list, const QString& section, const ColumnWidths& widths);

} // namespace ListColumns
