#pragma once

// Reads a PDF file back as a person would see it: the text of each page and where its
// words stand, through pdftotext, and a page as a picture, through pdftoppm
// (poppler-utils, installed with the test dependencies).

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace PdfText {

/// The text of every page of the file, in order; nothing when it cannot be read (the
/// reason in error).
std::optional<QStringList> pages(const QString& path, QString& error);

/// A word as printed: its text and its box on the page, in points from the page's top
/// left corner (its height follows the type size).
struct Word
{
    QString text;
    QRectF box;
};

/// The words of every page of the file, each page's in the order they are printed;
/// nothing when the file cannot be read (the reason in error).
std::optional<QList<QList<Word>>> words(const QString& path, QString& error);

/// Page page (1-based) of the file as a picture at dpi dots per inch; a null picture
/// when it cannot be made (the reason in error).
QImage pageImage(const QString& path, int page, int dpi, QString& error);

} // namespace PdfText
