// The print dialog's pages and copies for the probe commands that print to a file.

#include "tests/probe/PrintKeys.h"
#include "tests/probe/Probe.h"

#include "printing/ReportPreview.h"

#include <QPrinter>

#include <optional>

namespace Probe {

namespace {

// Only the part before the first '=' is compared with the four names, ignoring case. A bare
// "Copies" with no '=' is not taken as a print key and stays among the other arguments.
bool isPrintKey(const QString& arg)
{
    const QString key = arg.section(QLatin1Char('='), 0, 0);
    for (const char* name : {"FromPage", "ToPage", "Copies", "Collate"})
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return arg.contains(QLatin1Char('='));
    return false;
}

bool is(const QString& key, const char* name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList takePrintKeys(QStringList& args)
{
    QStringList keys;
    // The index advances only when nothing was taken, because takeAt shifts the later items down.
    // The order of both the keys and the remaining arguments is kept.
    for (qsizetype i = 0; i < args.size();) {
        if (isPrintKey(args.at(i)))
            keys.append(args.takeAt(i));
        else
            ++i;
    }
    return keys;
}

int printToFile(const Report::Layout& layout, const QString& file, const QStringList& keys,
                const QString& title)
{
    const int count = int(layout.pages.size());
    std::optional<int> from, to;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // Keys are applied in order, so a repeated key takes its last value. A key that matches none
    // of the four names is ignored here.
    for (const auto& [key, value] : keyValues(keys)) {
        if (is(key, "FromPage"))
            from = toInt(value, key);
        else if (is(key, "ToPage"))
            to = toInt(value, key);
        else if (is(key, "Copies")) {
            const int copies = toInt(value, key);
            if (copies < 1)
                throw Error{QStringLiteral("Copies is 1 or more")};
            printer.setCopyCount(copies);
        } else if (is(key, "Collate"))
            printer.setCollateCopies(toFlag(value, key));
    }
    // A missing bound defaults to the document's own first or last page. With 5 pages, FromPage=2
    // alone prints pages 2 to 5, while FromPage=4 ToPage=3 is refused.
    if (from || to) {
        // The dialog's page boxes hold pages of the document, the first not after the last.
        const int first = from.value_or(1), last = to.value_or(count);
        if (first < 1 || last > count || first > last)
            throw Error{QStringLiteral("FromPage and ToPage are pages 1 to %1, FromPage not after "
                                       "ToPage")
                            .arg(count)};
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(first, last);
    }
    QString error;
    // A negative count means printing failed and error holds the reason; otherwise the returned
    // count is passed back to the command.
    const int written = ReportPreview::print(layout, printer, 1, title, error);
    if (written < 0)
        throw Error{error};
    return written;
}

} // namespace Probe
