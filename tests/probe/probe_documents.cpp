// Probe commands of the invoices: amount in words, document numbers, the footer.

#include "tests/probe/PrintKeys.h"
#include "tests/probe/Probe.h"

#include "data/Database.h"
#include "data/Recordset.h"
#include "documents/core/DocumentNumber.h"
#include "documents/core/FooterText.h"
#include "documents/core/InvoiceReport.h"
#include "documents/core/NumberToWords.h"
#include "documents/frmPrintInvoiceEx.h"
#include "shell/core/Clock.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

namespace {

using namespace Probe;

// toInt first rejects text that is not a whole number; this check then narrows the value, so "2"
// passes toInt but fails here.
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
    // On failure, "-1" goes to stdout before the throw. The command still prints its usual first
    // line, while the message becomes the error text that main sends to stderr with a non-zero
    // exit.
    if (o.ok())
        return QString::number(o.number);
    print(stdout, QStringLiteral("-1"));
    throw Error{oneLine(o.message)};
}

/// The service's customer as the main window shows it.
InvoiceSource sourceOf(qint64 service)
{
    // The service is joined to its computer and the computer to its customer. The service id is
    // bound as a parameter, so at most the rows for that one service come back.
    Database db = Database::open(databasePath(), SettingsStore::databasePassword());
    Recordset rs = db.openRecordset(
        QStringLiteral(
            "SELECT c.FirmAddress, c.Surname, c.GivenName, c.PIDNo, c.FirmName, c.Street, "
            "c.City, c.ZIP FROM Services s JOIN Computers m ON "
            "m.MachineID = s.MachineID JOIN Customers c ON c.CustID = m.CustID WHERE s.ID = ?"),
        RecordsetType::Snapshot, {service});
    // An unknown service id gives an empty snapshot.
    if (rs.eof())
        throw Error{QStringLiteral("no service %1").arg(service)};
    const auto text = [&](const char* f) { return rs.field(QString::fromLatin1(f)).toString(); };
    InvoiceSource s;
    // FirmAddress, read as a flag, decides whether the customer is taken as a firm or as a person.
    s.customerIsFirm = rs.field(QStringLiteral("FirmAddress")).toBool();
    s.surname = text("Surname");
    s.givenName = text("GivenName");
    s.pidNo = text("PIDNo");
    s.firmName = text("FirmName");
    s.street = text("Street");
    s.city = text("City");
    s.zip = text("ZIP");
    s.serviceId = service;
    return s;
}

/// Passes every exchange on to the probe's prompter and keeps the last message shown,
/// so that a document the dialog refuses fails with the dialog's own reason.
class LastMessage : public Prompter
{
public:
    // Prompter::install returns the prompter it replaces. This object keeps that prompter and
    // forwards to it, and the destructor installs it again. Copying is deleted because two copies
    // would each restore it on destruction.
    LastMessage() : m_inner(Prompter::install(this)) {}
    ~LastMessage() override { Prompter::install(m_inner); }
    LastMessage(const LastMessage&) = delete;
    LastMessage& operator=(const LastMessage&) = delete;

    const QString& text() const { return m_text; }

    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                      MsgResult defaultButton) override
    {
        // Only the latest message text is kept; each new message overwrites the one before.
        m_text = text;
        return m_inner->message(text, title, icon, buttons, defaultButton);
    }
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        return m_inner->input(prompt, title, defaultText);
    }
    std::optional<QString> openFile(const QString& title, const QList<FileFilter>& filters,
                                    const QString& initialFolder, bool mustExist) override
    {
        return m_inner->openFile(title, filters, initialFolder, mustExist);
    }
    std::optional<QString> saveFile(const QString& title, const QList<FileFilter>& filters,
                                    const QString& initialPath) override
    {
        return m_inner->saveFile(title, filters, initialPath);
    }
    OpenTargetResult openTarget(const QString& target) override
    {
        return m_inner->openTarget(target);
    }
    bool showHelp(const QString& helpFile, HelpCommand command, int context) override
    {
        return m_inner->showHelp(helpFile, command, context);
    }
    bool showHelpPopup(const QString& helpFile, int context, const QPoint& globalPos) override
    {
        return m_inner->showHelpPopup(helpFile, context, globalPos);
    }
    void closeHelp() override { m_inner->closeHelp(); }
    void setWaitCursor(bool on) override { m_inner->setWaitCursor(on); }
    bool waitCursor() const override { return m_inner->waitCursor(); }
    int execDialog(QDialog* dialog) override { return m_inner->execDialog(dialog); }
    QAction* popupMenu(QMenu* menu, const QPoint& globalPos) override
    {
        return m_inner->popupMenu(menu, globalPos);
    }

private:
    Prompter* m_inner;
    QString m_text;
};

/// Lays the service's document out as the print command would, with the prices'
/// currency and rate the program reads at start. Options: RAISE=1 takes the number;
/// any other KEY=VALUE is a setting of the print dialog.
Report::Layout invoiceLayout(const QStringList& a)
{
    // Both globals are filled before any dialog code runs, as the program fills them at start.
    KursKupovni = GetExchangeRate();
    CeneDinarske =
        SettingsStore::readBool(QStringLiteral("Settings"), QStringLiteral("CeneDinarske"), true);
    const qint64 service = toInt(a.at(0), QStringLiteral("SERVICE"));
    const qint32 type = openType(a.at(1));
    bool raise = false;
    // Only arguments after SERVICE and the type are options. RAISE is consumed here. Any other key
    // is written to the frmPrintInvoiceEx settings section before Load is called, so "Copies=2" is
    // stored as that section's Copies.
    for (const auto& [key, value] : keyValues(a.mid(2))) {
        if (key.compare(QLatin1String("RAISE"), Qt::CaseInsensitive) == 0)
            raise = toFlag(value, key);
        else
            SettingsStore::write(QStringLiteral("frmPrintInvoiceEx"), key, value);
    }
    frmPrintInvoiceEx dialog;
    dialog.setOpenType(type);
    dialog.setSource(sourceOf(service));
    dialog.Load();
    InvoiceDocument doc;
    QList<InvoiceRow> rows;
    // The message recorder is created after Load, so only messages shown during PrepareDocument
    // are captured. It is destroyed on leaving the function, which reinstalls the probe's
    // prompter.
    LastMessage shown;
    if (!dialog.PrepareDocument(raise, doc, rows))
        throw Error{shown.text().isEmpty() ? QStringLiteral("the document was not prepared")
                                           : shown.text()};
    return InvoiceReport::layOut(doc, rows);
}

const Registrar commands{{
    {QStringLiteral("InvoicePages"), QStringLiteral("SERVICE 0|1 [RAISE=0|1] [SETTING=VALUE]..."),
     2, -1,
     [](const QStringList& a) {
         // Every page but the last is printed on its own stdout line. The last page is returned,
         // so main prints it as the final line. Cells within a page are joined with " | ".
         const Report::Layout l = invoiceLayout(a);
         for (int i = 0; i + 1 < l.pages.size(); ++i)
             print(stdout, oneLine(l.pageTexts(i).join(QStringLiteral(" | "))));
         return oneLine(l.pageTexts(int(l.pages.size()) - 1).join(QStringLiteral(" | ")));
     }},
    {QStringLiteral("InvoicePdf"),
     QStringLiteral("SERVICE 0|1 FILE [FromPage=N] [ToPage=N] [Copies=N] [Collate=True|False]"), 3,
     -1,
     [](const QStringList& a) {
         // The print keys are taken from the arguments after FILE. Anything left over is refused,
         // because invoiceLayout is given only SERVICE and the type, so dialog settings cannot be
         // passed in this command.
         QStringList rest = a.mid(3);
         const QStringList printKeys = takePrintKeys(rest);
         if (!rest.isEmpty())
             throw Error{QStringLiteral("not a print choice: %1").arg(rest.first())};
         const Report::Layout l = invoiceLayout(a.mid(0, 2));
         return QStringLiteral("%1 pages").arg(printToFile(l, a.at(2), printKeys));
     }},
    {QStringLiteral("NumberToWords"), QStringLiteral("TEXT 0|1"), 2, 2,
     [](const QStringList& a) {
         return NumberToWords::words(a.at(0), toFlag(a.at(1), QStringLiteral("dinars")));
     }},
    {QStringLiteral("DocumentNumberText"), QStringLiteral("COUNTER DELIMITER SUFFIXINDEX DATE"), 4,
     4,
     [](const QStringList& a) {
         // The clock is fixed at noon on the given day, so Clock::today() returns that day
         // whatever the real date is.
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
         // Read with toLongLong and without trimming, so N covers the qint64 range, and -1 is
         // passed on unchanged.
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
         // The mode becomes two flags: 0 gives (false, false), 1 gives (true, false) and 2 gives
         // (true, true). A missing TEXT becomes an empty string through value(1).
         const int mode = toInt(a.at(0), QStringLiteral("MODE"));
         if (mode < 0 || mode > 2)
             throw Error{
                 QStringLiteral("MODE is 0 (no footer), 1 (the text) or 2 (the firm's data)")};
         return oneLine(FooterText::text(mode != 0, mode == 2, a.value(1)));
     }},
}};

} // namespace
