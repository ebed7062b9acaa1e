#include "printing/ReportPreview.h"

#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString S(int id)
{
    return LoadResStringEx(id);
}

/// The print dialog, offering what printing honours. A document prints on its own
/// paper, so a file gets no "Properties" (paper size, orientation and job options
/// that the file would not follow); and a range whose first page is after its last is
/// said, the dialog staying open, rather than printed as its first page alone.
class PrintDialog : public QPrintDialog
{
public:
    PrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
    {
        // After the dialog's own handler, which sets the printer's output for the entry.
        if (auto* printers = findChild<QComboBox*>(QStringLiteral("printers")))
            connect(printers, &QComboBox::currentIndexChanged, this, [this] { offerChoices(); });
    }

    void setVisible(bool visible) override
    {
        QPrintDialog::setVisible(visible);
        if (visible)
            offerChoices();
    }

    void accept() override
    {
        const auto* range = findChild<QRadioButton*>(QStringLiteral("printRange"));
        auto* from = findChild<QSpinBox*>(QStringLiteral("from"));
        const auto* to = findChild<QSpinBox*>(QStringLiteral("to"));
        if (range && from && to && range->isChecked() && from->value() > to->value()) {
            msgBox(LoadResStringEx(10859, {{QStringLiteral("%1"), from->value()},
                                           {QStringLiteral("%2"), to->value()}}),
                   MsgIcon::Exclamation);
            from->setFocus();
            return;
        }
        QPrintDialog::accept();
    }

private:
    void offerChoices()
    {
        if (auto* properties = findChild<QWidget*>(QStringLiteral("properties")))
            properties->setVisible(printer()->outputFormat() != QPrinter::PdfFormat);
    }
};

} // namespace

ReportPreview::ReportPreview(Report::Layout layout, bool tocVisible, const QString& title,
                             QWidget* owner)
    : QDialog(owner), m_layout(std::move(layout)), m_title(title),
      m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(title.isEmpty() ? S(10840) : title + QStringLiteral(" - ") + S(10840));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) |
                   Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    m_printer.setFullPage(true);
    const QPageSize size(QSizeF(m_layout.page.paperWidth / Report::TwipsPerInch,
                                m_layout.page.paperHeight / Report::TwipsPerInch),
                         QPageSize::Inch);
    m_printer.setPageLayout(
        QPageLayout(size, m_layout.page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0)));

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add = [this, bar](const char* name, int caption, QStyle::StandardPixmap icon, auto slot) {
        QAction* a = bar->addAction(
            icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(icon), S(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction* print = add("cmdPrint", 10841, QStyle::SP_CustomBase, [this] { printReport(); });
    print->setShortcut(QKeySequence::Print);
    add("cmdPdf", 10842, QStyle::SP_DialogSaveButton, [this] { exportPdf(); });
    bar->addSeparator();
    add("cmdFirst", 10846, QStyle::SP_MediaSkipBackward, [this] { showPage(1); });
    add("cmdPrevious", 10847, QStyle::SP_MediaSeekBackward,
        [this] { showPage(currentPage() - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    add("cmdNext", 10848, QStyle::SP_MediaSeekForward, [this] { showPage(currentPage() + 1); });
    add("cmdLast", 10849, QStyle::SP_MediaSkipForward, [this] { showPage(pageCount()); });
    bar->addSeparator();
    add("cmdZoomIn", 10850, QStyle::SP_CustomBase, [this] { m_preview->zoomIn(); });
    add("cmdZoomOut", 10851, QStyle::SP_CustomBase, [this] { m_preview->zoomOut(); });
    add("cmdFitPage", 10852, QStyle::SP_CustomBase, [this] { m_preview->fitInView(); });
    add("cmdFitWidth", 10853, QStyle::SP_CustomBase, [this] { m_preview->fitToWidth(); });
    bar->addSeparator();
    add("cmdClose", 10843, QStyle::SP_DialogCloseButton, [this] { reject(); });
    // Page moves show their pictures only; the words stay as tooltips.
    for (const char* name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        if (auto* b = qobject_cast<QToolButton*>(
                bar->widgetForAction(findChild<QAction*>(QString::fromLatin1(name)))))
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_toc = new QListWidget(m_splitter);
    m_toc->setObjectName(QStringLiteral("TOC"));
    m_toc->setToolTip(S(10844));
    for (const Report::TocEntry& e : m_layout.toc) {
        auto* item = new QListWidgetItem(e.text, m_toc);
        item->setData(Qt::UserRole, e.page);
    }
    connect(m_toc, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showPage(m_toc->item(row)->data(Qt::UserRole).toInt() + 1);
    });
    connect(m_toc, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showPage(item->data(Qt::UserRole).toInt() + 1); });
    m_toc->setVisible(tocVisible && !m_layout.toc.isEmpty());

    m_preview = new QPrintPreviewWidget(&m_printer, m_splitter);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* p) { paintPages(p); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] { updatePageLabel(); });
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({220, 800});

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(bar);
    box->addWidget(m_splitter, 1);

    const QRect avail = QApplication::primaryScreen()
                            ? QApplication::primaryScreen()->availableGeometry()
                            : QRect(0, 0, 1024, 768);
    resize(std::min(avail.width(), 1000), std::min(avail.height(), 900));
    m_preview->updatePreview();
    m_preview->fitToWidth();
    updatePageLabel();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::Display(QWidget* owner, const Report::Layout& layout, bool tocVisible,
                            const QString& title)
{
    ReportPreview preview(layout, tocVisible, title, owner);
    Prompter::instance().execDialog(&preview);
}

Report::Progress ReportPreview::keepAlive(Report::Progress inner)
{
    return [inner](int done, int total) {
        if (inner)
            inner(done, total);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

int ReportPreview::pageCount() const
{
    return m_preview->pageCount();
}

int ReportPreview::currentPage() const
{
    return m_preview->currentPage();
}

void ReportPreview::showPage(int page)
{
    if (pageCount() < 1)
        return;
    m_preview->setCurrentPage(std::clamp(page, 1, pageCount()));
    updatePageLabel();
}

void ReportPreview::updatePageLabel()
{
    m_pageLabel->setText(LoadResStringEx(
        10845, {{QStringLiteral("%1"), currentPage()}, {QStringLiteral("%2"), pageCount()}}));
}

void ReportPreview::paintPages(QPrinter* printer)
{
    Prompter::instance().setWaitCursor(true);
    const bool ok = Report::paint(m_layout, *printer);
    Prompter::instance().setWaitCursor(false);
    if (!ok)
        msgBox(S(10858), MsgIcon::Exclamation);
}

void ReportPreview::proposeOutputFile()
{
    // Left empty, the print dialog makes the file of the document's name in the current
    // folder, where the "/" of a document number reads as a folder and printing to the
    // file fails. The name the person chose last in this preview stays.
    if (!m_printer.outputFileName().isEmpty())
        return;
    const QString path = proposedPdfPath(m_title);
    const QPrinter::OutputFormat format = m_printer.outputFormat();
    const QString printer = m_printer.printerName();
    m_printer.setDocName(QFileInfo(path).fileName());
    m_printer.setOutputFileName(path);
    // A ".pdf" name turns the printer into a PDF writer: the printer chosen before stays
    // chosen, and the name waits for "Print to File".
    if (format == QPrinter::NativeFormat && !printer.isEmpty())
        m_printer.setPrinterName(printer);
}

void ReportPreview::printReport()
{
    proposeOutputFile();
    PrintDialog dialog(&m_printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setMinMax(1, std::max(1, int(m_layout.pages.size())));
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    // A list of pages goes to the print system as well as onto the printer, and the
    // system would pick those pages again out of the few it is sent.
    for (const char* name : {"pagesRadioButton", "pagesLineEdit"})
        if (auto* w = dialog.findChild<QWidget*>(QString::fromLatin1(name)))
            w->hide();
    if (Prompter::instance().execDialog(&dialog) != QDialog::Accepted)
        return;
    QString error;
    Prompter::instance().setWaitCursor(true);
    const int painted = print(m_layout, m_printer, currentPage(), m_title, error);
    Prompter::instance().setWaitCursor(false);
    if (painted < 0)
        msgBox(error, MsgIcon::Exclamation);
}

Report::PrintChoice ReportPreview::printChoice(const QPrinter& printer, int currentPage)
{
    Report::PrintChoice c;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        c.fromPage = printer.fromPage();
        c.toPage = printer.toPage();
        break;
    case QPrinter::CurrentPage:
        c.fromPage = c.toPage = std::max(1, currentPage);
        break;
    default:
        break;
    }
    c.copies = std::max(1, printer.copyCount());
    c.collate = printer.collateCopies();
    c.reverse = printer.pageOrder() == QPrinter::LastPageFirst;
    c.grayscale = printer.colorMode() == QPrinter::GrayScale;
    return c;
}

int ReportPreview::print(const Report::Layout& layout, QPrinter& printer, int currentPage,
                         const QString& title, QString& error)
{
    // The dialog leaves a file name only for "Print to File": that file holds the
    // database's data as the export's does, so it is written the export's way, not by
    // the printer, and its copies are the pages repeated in it.
    const QString file = printer.outputFileName();
    if (file.isEmpty())
        return paintOnPrinter(layout, printer, currentPage, error);
    const Report::PrintChoice choice = printChoice(printer, currentPage);
    const QList<int> pages = Report::printedPages(int(layout.pages.size()), choice);
    return Report::writePdf(layout, pages, file, error, title, choice.grayscale) ? int(pages.size())
                                                                                 : -1;
}

int ReportPreview::paintOnPrinter(const Report::Layout& layout, QPrinter& printer, int currentPage,
                                  QString& error)
{
    error.clear();
    const bool systemCopies = printer.supportsMultipleCopies();
    const QList<int> pages = Report::printedPages(int(layout.pages.size()),
                                                  printChoice(printer, currentPage), systemCopies);
    const int copies = printer.copyCount();
    if (!systemCopies)
        printer.setCopyCount(1);
    const bool ok = Report::paint(layout, printer, pages);
    // The dialog shows the person's number of copies next time.
    printer.setCopyCount(copies);
    if (!ok) {
        error = S(10858);
        return -1;
    }
    return int(pages.size());
}

bool ReportPreview::writePdfFile(const QString& path)
{
    QString error;
    Prompter::instance().setWaitCursor(true);
    const bool ok = Report::writePdf(m_layout, path, error, m_title);
    Prompter::instance().setWaitCursor(false);
    if (!ok)
        msgBox(error, MsgIcon::Exclamation);
    return ok;
}

QString ReportPreview::proposedPdfPath(const QString& title)
{
    // Characters no file name may hold (on this system or on a shared Windows folder)
    // would make a folder of "Racun 1/" or a name the dialog cannot take.
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'-';
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("report");
    return QDir(pdfFolder()).filePath(name + QStringLiteral(".pdf"));
}

bool ReportPreview::exportPdf()
{
    std::optional<QString> path = Prompter::instance().saveFile(
        S(10854), {{S(10855), QStringLiteral("*.pdf")}}, proposedPdfPath(m_title));
    if (!path || path->isEmpty())
        return false;
    if (QFileInfo(*path).suffix().isEmpty())
        *path += QStringLiteral(".pdf");
    return writePdfFile(*path);
}
