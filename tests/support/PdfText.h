#pragma once

// Reads a PDF file back as a person would see it: the text of each page, through
// pdftotext (poppler-utils, installed with the test dependencies).

#include <QString>
#include <QStringList>

#include <optional>

namespace PdfText {

/// The text of every page of the file, in order; nothing when it cannot be read (the
/// reason in error).
std::optional<QStringList> pages(const QString& path, QString& error);

} // namespace PdfText
