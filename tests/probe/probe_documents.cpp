// Probe commands of the invoices: amount in words, document numbers, the footer.

#include "tests/probe/Probe.h"

#include "documents/core/DocumentNumber.h"
#include "documents/core/FooterText.h"
#include "documents/core/NumberToWords.h"
#include "shell/core/Clock.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

namespace {

using namespace Probe;

qint32 openType(const QString& text)
{
    const int t = toInt(text, QStringLiteral("0|1"));
    if (t != 0 && t != 1)
        throw Error{QStringLiteral("the document type is 0 (pro-forma invoice) or 1 (invoice)")};
    return t;
}

/// The number, or -1 on stdout and the message as the failure.
QString outcome(const DocumentNumber::Outcome& o)
{
    if (o.ok())
        return QString::number(o.number);
    print(stdout, QStringLiteral("-1"));
    throw Error{oneLine(o.message)};
}

const Registrar commands{{
    {QStringLiteral("NumberToWords"), QStringLiteral("TEXT 0|1"), 2, 2,
     [](const QStringList& a) {
         return NumberToWords::words(a.at(0), toFlag(a.at(1), QStringLiteral("dinars")));
     }},
    {QStringLiteral("DocumentNumberText"), QStringLiteral("COUNTER DELIMITER SUFFIXINDEX DATE"), 4,
     4,
     [](const QStringList& a) {
         const QDate day = QDate::fromString(a.at(3), Qt::ISODate);
         if (!day.isValid())
             throw Error{QStringLiteral("DATE is written yyyy-mm-dd")};
         Clock::setFixed(QDateTime(day, QTime(12, 0)));
         return DocumentNumber::previewText(
             a.at(0), a.at(1), toInt(a.at(2), QStringLiteral("SUFFIXINDEX")), Clock::today());
     }},
    {QStringLiteral("GetDocumentNumber"), QStringLiteral("0|1"), 1, 1,
     [](const QStringList& a) {
         return outcome(DocumentNumber::get(databasePath(), SettingsStore::databasePassword(),
                                            openType(a.at(0))));
     }},
    {QStringLiteral("SetDocumentNumber"), QStringLiteral("0|1 N"), 2, 2,
     [](const QStringList& a) {
         bool ok = false;
         const qint64 n = a.at(1).toLongLong(&ok);
         if (!ok)
             throw Error{QStringLiteral("N is a whole number, -1 to raise the counter")};
         return outcome(DocumentNumber::set(databasePath(), SettingsStore::databasePassword(),
                                            openType(a.at(0)), n));
     }},
    {QStringLiteral("FooterText"),
     QStringLiteral("0|1|2 [TEXT]  (0 none, 1 the text, 2 the firm's data)"), 1, 2,
     [](const QStringList& a) {
         const int mode = toInt(a.at(0), QStringLiteral("MODE"));
         if (mode < 0 || mode > 2)
             throw Error{
                 QStringLiteral("MODE is 0 (no footer), 1 (the text) or 2 (the firm's data)")};
         return oneLine(FooterText::text(mode != 0, mode == 2, a.value(1)));
     }},
}};

} // namespace
