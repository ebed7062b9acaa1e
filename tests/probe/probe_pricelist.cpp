// Probe commands of the printed price list: lay it out as the print dialog's
// "Stampaj..." would, over the database of DatabasePath, and print its pages or print
// it to a PDF file as the preview's print dialog does.

#include "tests/probe/PrintKeys.h"
#include "tests/probe/Probe.h"

#include "catalogue/core/PriceList.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

using namespace Probe;

namespace {

/// The stored choices with the given KEY=VALUE overrides, and the prices' currency
/// from the settings as the program reads them at start.
PriceList::Options options(const QStringList& args)
{
    KursKupovni = GetExchangeRate();
    CeneDinarske =
        SettingsStore::readBool(QStringLiteral("Settings"), QStringLiteral("CeneDinarske"), true);
    PriceList::Options o = PriceList::Options::load();
    for (const auto& [key, value] : keyValues(args)) {
        QString error;
        if (!o.apply(key, value, error))
            throw Error{error};
    }
    return o;
}

PriceList::Result layOut(const PriceList::Options& o)
{
    PriceList::Result r = PriceList::run(o, PriceList::report());
    if (!r.ok)
        throw Error{r.errorText};
    return r;
}

QString pageLines(const Report::Layout& layout)
{
    QStringList toc;
    for (const Report::TocEntry& e : layout.toc)
        toc << QStringLiteral("%1 (%2)").arg(e.text).arg(e.page + 1);
    return QStringLiteral("TOC: ") + toc.join(QStringLiteral(" | "));
}

const Registrar commands{{
    {QStringLiteral("PriceListPages"), QStringLiteral("[KEY=VALUE...]"), 0, -1,
     [](const QStringList& a) {
         const PriceList::Result r = layOut(options(a));
         if (r.noData)
             return LoadResStringEx(10821);
         for (int p = 0; p < r.layout.pages.size(); ++p)
             print(stdout, oneLine(QStringLiteral("Page %1: ").arg(p + 1) +
                                   r.layout.pageTexts(p).join(QStringLiteral(" | "))));
         return pageLines(r.layout);
     }},
    {QStringLiteral("PriceListPdf"),
     QStringLiteral("FILE [KEY=VALUE...] [FromPage=N] [ToPage=N] [Copies=N] [Collate=True|False]"),
     1, -1,
     [](const QStringList& a) {
         QStringList rest = a.mid(1);
         const QStringList printKeys = takePrintKeys(rest);
         const PriceList::Result r = layOut(options(rest));
         if (r.noData)
             return LoadResStringEx(10821);
         const int written = printToFile(r.layout, a.at(0), printKeys, LoadResStringEx(10826));
         return QStringLiteral("%1 pages written to %2").arg(written).arg(a.at(0));
     }},
}};

} // namespace
