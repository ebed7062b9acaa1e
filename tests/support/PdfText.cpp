/*
 * Reads PDF files for tests through the poppler-utils command-line tools: pdftotext gives each
 * page's text or, with -bbox, each word with its box, and pdftoppm renders one page to a PNG
 * image. Each function returns nothing, or a null image for pageImage, and sets error when the
 * tool is missing, fails or gives output that cannot be parsed.
 */
#include "tests/support/PdfText.h"

#include "tests/support/TestWait.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace PdfText {

namespace {

/// What a tool of poppler-utils writes on its standard output, run with arguments.
std::optional<QByteArray> poppler(const QString& name, const QString& path,
                                  const QStringList& arguments, QString& error)
{
    // A tool missing from the search path is reported as not installed rather than as a failed
    // run.
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty()) {
        error = name + QStringLiteral(" is not installed (scripts/install-deps.sh --tests)");
        return std::nullopt;
    }
    QProcess p;
    p.start(tool, arguments);
    // A timeout, a crash and a nonzero exit count alone as one failure, with the tool's standard
    // error as the reason.
    if (!p.waitForFinished(TestWait::Deadline) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        error = QStringLiteral("%1 could not read %2: %3")
                    .arg(name, path, QString::fromUtf8(p.readAllStandardError()).trimmed());
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

/// What pdftotext writes of the file with the options given before it.
std::optional<QString> pdftotext(const QString& path, QStringList options, QString& error)
{
    // The trailing - makes pdftotext write to standard output, in UTF-8, instead of to a file.
    options << QStringLiteral("-enc") << QStringLiteral("UTF-8") << path << QStringLiteral("-");
    const std::optional<QByteArray> out =
        poppler(QStringLiteral("pdftotext"), path, options, error);
    if (!out)
        return std::nullopt;
    return QString::fromUtf8(*out);
}

} // namespace

std::optional<QStringList> pages(const QString& path, QString& error)
{
    const std::optional<QString> text = pdftotext(path, {}, error);
    if (!text)
        return std::nullopt;
    // Every page ends with a form feed.
    QStringList texts = text->split(QLatin1Char('\f'));
    // The part after the last form feed holds nothing but whitespace and is dropped; for example
    // "a\fb\f" splits into "a", "b" and "", and the last is removed, leaving two pages.
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
        texts.removeLast();
    for (QString& t : texts)
        t = t.trimmed();
    return texts;
}

std::optional<QList<QList<Word>>> words(const QString& path, QString& error)
{
    const std::optional<QString> text = pdftotext(path, {QStringLiteral("-bbox")}, error);
    if (!text)
        return std::nullopt;
    // An XHTML page of <page> elements holding <word xMin yMin xMax yMax> elements.
    QList<QList<Word>> pages;
    QXmlStreamReader xml(*text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Each page element opens a new list; a word seen before any page is skipped.
        if (xml.name() == QLatin1String("page")) {
            pages.append(QList<Word>());
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            // An attribute that is missing or not a number becomes 0.
            const auto at = [&a](const char* name) {
                return a.value(QLatin1String(name)).toDouble();
            };
            const QRectF box(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
            pages.last().append({xml.readElementText(), box});
        }
    }
    // A parse error ends the loop through atEnd, and the pages gathered so far are discarded.
    if (xml.hasError()) {
        error = QStringLiteral("pdftotext's boxes of %1 could not be read: %2")
                    .arg(path, xml.errorString());
        return std::nullopt;
    }
    return pages;
}

QImage pageImage(const QString& path, int page, int dpi, QString& error)
{
    // The temporary folder and the PNG in it are removed when out goes out of scope, after the
    // image has been loaded into memory.
    QTemporaryDir out;
    const QString prefix = out.filePath(QStringLiteral("page"));
    const QString number = QString::number(page);
    // -f and -l set to the same number render only that page, and -singlefile keeps pdftoppm from
    // adding a page number to the name, so the output is prefix plus .png.
    if (!poppler(QStringLiteral("pdftoppm"), path,
                 {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                  QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                  QStringLiteral("-singlefile"), path, prefix},
                 error))
        return {};
    QImage image(prefix + QStringLiteral(".png"));
    // A null image means that no PNG was made or that it could not be read; the null image is
    // still returned.
    if (image.isNull())
        error = QStringLiteral("pdftoppm made no picture of page %1 of %2").arg(page).arg(path);
    return image;
}

} // namespace PdfText
