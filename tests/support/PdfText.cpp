#include "tests/support/PdfText.h"

#include "tests/support/TestWait.h"

#include <QProcess>
#include <QStandardPaths>

namespace PdfText {

std::optional<QStringList> pages(const QString& path, QString& error)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        error = QStringLiteral("pdftotext is not installed (scripts/install-deps.sh --tests)");
        return std::nullopt;
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(TestWait::Deadline) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        error = QStringLiteral("pdftotext could not read %1: %2")
                    .arg(path, QString::fromUtf8(p.readAllStandardError()).trimmed());
        return std::nullopt;
    }
    // Every page ends with a form feed.
    QStringList texts = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
        texts.removeLast();
    for (QString& t : texts)
        t = t.trimmed();
    return texts;
}

} // namespace PdfText
