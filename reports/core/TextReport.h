#pragma once

// The text report of customers, their computers and their services, read through an
// instance's saved queries (so a quick filter in force narrows it) and shaped by the
// sixteen report options. GUI-free: the filter component writes and opens the file.

#include "money/Decimal.h"
#include "reports/core/ReportOptions.h"
#include "shell/core/TextFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

namespace TextReport {

/// What the main window shows: the pickers' keys (-1 none), the services list's
/// selected row key ("K" + ID, "" none) and the currency its amounts are in.
struct Selection
{
    qint64 customerId = -1;
    qint64 computerId = -1;
    QString serviceKey;
    /// The services list shows dinars at rate: a service's Total is the amount owed it
    /// shows, in euros at the rate, so that the report and the list give one figure.
    bool dinars = false;
    float rate = 0;
};

struct Result
{
    enum class Outcome
    {
        Written,       ///< text holds the report
        Empty,         ///< the customer source has no rows: nothing to write
        ClientNotFound ///< the selected customer is not in the source: nothing to write
    };
    Outcome outcome = Outcome::Written;
    /// The report as its file holds it (TextFile's encoding, CR LF after every line),
    /// built straight into bytes: the whole database makes millions of lines.
    QByteArray text;
    qsizetype lineCount = 0;
    /// A section met an error (a kind of work that names no service type, a failed
    /// read): the report is written all the same.
    bool sectionFailed = false;

    /// The report's lines as text.
    QStringList lines() const;
};

/// The bytes of the database file that each batch of customers stands for: the report
/// reads its rows a batch at a time, and holds one batch's rows while it writes them.
/// The file is held (other workstations wait to save) only while a batch is read.
inline constexpr qint64 BatchBytes = 64 << 20;

/// Builds the report from the saved queries of instance n; serviceTypeNames is the list
/// of kinds of work as ServiceTypeList::load gives it (element k names type k). Throws
/// DbException when the customer source itself cannot be read, or a read fails part
/// way through.
Result build(Database& db, int n, const ReportOptions& options, const Selection& selection,
             const QStringList& serviceTypeNames, qint64 batchBytes = BatchBytes);
/// The same, the report going into text as it is built (to a file as it is written;
/// Result::text stays empty). Nothing goes into text unless the outcome is Written; after
/// a throw, text holds part of a report, not to be kept.
Result build(Database& db, int n, const ReportOptions& options, const Selection& selection,
             const QStringList& serviceTypeNames, TextFile::Builder& text,
             qint64 batchBytes = BatchBytes);

/// A stored amount, in euros: the user's currency format (placement, grouping) with
/// the euro's mark, two decimals rounded half away from zero; a negative amount with the
/// locale's minus sign before it, in every locale.
QString currency(double value);
/// The same of an exact decimal, rounded on its digits.
QString currency(const Money::Decimal& exact);
/// A percentage: the shortest text of the Single and "%".
QString percent(float value);
/// A date printed in the report: set from 2 January 1900 on, else "".
QString reportDate(const QVariant& value);
/// The kinds of work of a ServiceTypes value, by the list ServiceTypeList::load gives;
/// ok false when a piece names no type.
QString serviceTypesText(const QVariant& stored, const QStringList& names, bool& ok);

} // namespace TextReport
