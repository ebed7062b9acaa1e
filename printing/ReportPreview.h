#pragma once

#include "printing/core/Report.h"

#include <QDialog>
#include <QPrinter>

class QLabel;
class QListWidget;
class QPrintPreviewWidget;
class QSplitter;
class QToolButton;

/// The modal preview of a laid-out report: its pages, a print command (the print
/// dialog, then the printer), an export to PDF (the file name asked through the
/// prompter) and, when the report has one and it is switched on, the table of
/// contents at the left, whose entries jump to their page.
///
/// Use: ReportPreview::Display(owner, layout, tocVisible, title). Every modal
/// exchange, the preview itself included, goes through the prompter.
///
/// Object names for tests: Preview (the QPrintPreviewWidget), TOC (a QListWidget, the
/// page index of each entry as its Qt::UserRole data), cmdPrint, cmdPdf, cmdClose,
/// cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdZoomIn, cmdZoomOut, cmdFitPage,
/// cmdFitWidth, lblPage.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    ReportPreview(Report::Layout layout, bool tocVisible, const QString& title,
                  QWidget* owner = nullptr);
    ~ReportPreview() override;

    /// Shows the preview modally over owner and returns when it is closed.
    static void Display(QWidget* owner, const Report::Layout& layout, bool tocVisible,
                        const QString& title);

    /// A progress callback that also lets the window repaint (and ignores input)
    /// while a long layout runs; inner may be empty.
    static Report::Progress keepAlive(Report::Progress inner = {});

    const Report::Layout& layout() const { return m_layout; }
    int pageCount() const;
    /// 1-based page shown.
    int currentPage() const;
    void showPage(int page);

    /// Asks for the printer in the print dialog and prints as it was left (print()): all
    /// pages, a range or the page shown, the copies collated or not, last page first
    /// when reversed. A list of pages, which the print system would pick again from what
    /// it is sent, is not offered. Printing to a file proposes the PDF export's name and
    /// folder (proposedPdfPath), which is also the document's name for the printer.
    void printReport();
    /// The pages and copies the print dialog left on printer; currentPage (1-based) is
    /// the page its "current page" prints.
    static Report::PrintChoice printChoice(const QPrinter& printer, int currentPage);
    /// Prints layout as the print dialog left printer, the one routine of the dialog's
    /// OK. With an output file ("Print to File") the file is written as the export
    /// writes it (Report::writePdf: the database's permissions, never half written)
    /// with the copies in it; otherwise paintOnPrinter(). The pages painted, or -1 with
    /// the reason in error.
    static int print(const Report::Layout& layout, QPrinter& printer, int currentPage,
                     const QString& title, QString& error);
    /// Paints the chosen pages on the printer. The print system makes the copies where
    /// it can (QPrinter::supportsMultipleCopies); where it cannot, the pages are
    /// repeated and the printer is asked for one copy, so copies are never made twice.
    /// The pages painted, or -1 with the reason in error.
    static int paintOnPrinter(const Report::Layout& layout, QPrinter& printer, int currentPage,
                              QString& error);
    /// Asks for a file name and writes the report there as PDF (".pdf" added to a name
    /// typed without an extension); false when cancelled or failed (the failure is
    /// shown).
    bool exportPdf();
    /// The name the PDF export proposes: the title with the characters a file name
    /// cannot hold replaced by "-", and ".pdf", in the user's documents folder (the
    /// home folder when there is none).
    static QString proposedPdfPath(const QString& title);

private:
    void proposeOutputFile();
    /// Writes every page to path as PDF; false after showing why it could not.
    bool writePdfFile(const QString& path);
    /// The preview's pictures: every page once.
    void paintPages(QPrinter* printer);
    void updatePageLabel();

    Report::Layout m_layout;
    QString m_title;
    QPrinter m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QListWidget* m_toc = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_pageLabel = nullptr;
};
