#pragma once

// The text report of customers, their computers and their services, read through an
// instance's saved queries (so a quick filter in force narrows it) and shaped by the
// sixteen report options. GUI-free: the filter component writes and opens the file.

#include "reports/core/ReportOptions.h"

#include <QString>
#include <QStringList>

class Database;

namespace TextReport {

/// What is selected in the main window: the pickers' keys (-1 none) and the services
/// list's selected row key ("K" + ID, "" none).
struct Selection
{
    qint64 customerId = -1;
    qint64 computerId = -1;
    QString serviceKey;
};

struct Result
{
    enum class Outcome
    {
        Written,       ///< lines hold the report
        Empty,         ///< the customer source has no rows: nothing to write
        ClientNotFound ///< the selected customer is not in the source: nothing to write
    };
    Outcome outcome = Outcome::Written;
    QStringList lines;
    /// A section met an error (a kind of work that names no service type, a failed
    /// read): the report is written all the same.
    bool sectionFailed = false;
};

/// Builds the report from the saved queries of instance n. Throws DbException when the
/// customer source itself cannot be read.
Result build(Database& db, int n, const ReportOptions& options, const Selection& selection,
             const QStringList& serviceTypeNames);

/// Lines made of items at column stops (columns from 1): a stop at or after the next
/// column pads with spaces, one before it starts a new line indented to the stop.
class LineWriter
{
public:
    /// Places text at column stop (1: the start of the line).
    LineWriter& at(int column, const QString& text);
    /// Appends text where the line stands.
    LineWriter& put(const QString& text);
    /// Ends the current line.
    void end();
    void blank() { end(); }
    QStringList& lines() { return m_lines; }

private:
    QStringList m_lines;
    QString m_line;
};

/// An amount in the user's currency format (two decimals, rounded half away from zero).
QString currency(double value);
/// A percentage: the shortest text of the Single and "%".
QString percent(float value);
/// A date printed in the report: set from 2 January 1900 on, else "".
QString reportDate(const QVariant& value);
/// The kinds of work of a ServiceTypes value; ok false when a piece names no type.
QString serviceTypesText(const QVariant& stored, const QStringList& names, bool& ok);

} // namespace TextReport
