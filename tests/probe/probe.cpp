// dorvanel-probe: runs the common module's routines on its arguments and prints the
// result on one line, so that their behaviour can be checked from a shell. Settings
// come from XDG_CONFIG_HOME, the program folder from DORVANEL_PROGRAM_FOLDER, number
// forms from the system locale, as in the program. Exit code 0 on success; on failure
// the error text goes to stderr and the exit code is not 0.

#include "resources/StringTable.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace {

/// A failure to report: its text goes to stderr.
struct ProbeError
{
    QString text;
};

struct Command
{
    QString name;
    QString usage; ///< the arguments, as shown in the help text
    int minArgs;
    int maxArgs; ///< -1: any number
    std::function<QString(const QStringList&)> run;
};

// One line of output: line breaks are shown as the two characters \r and \n.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

// Numbers are printed in one form whatever the locale: "." and up to 7 digits.
QString number(float f)
{
    return f == 0.0f ? QStringLiteral("0") : QString::number(double(f), 'g', 7);
}

int toInt(const QString& text, const QString& what)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw ProbeError{QStringLiteral("%1 is not a whole number: %2").arg(what, text)};
    return n;
}

bool toFlag(const QString& text, const QString& what)
{
    if (text == QLatin1String("0") ||
        text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (text == QLatin1String("1") || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    throw ProbeError{QStringLiteral("%1 must be 0 or 1: %2").arg(what, text)};
}

QString loadResStringEx(const QStringList& a)
{
    if (a.size() % 2 == 0)
        throw ProbeError{QStringLiteral("placeholders and values must come in pairs")};
    const int id = toInt(a.at(0), QStringLiteral("NUMBER"));
    std::vector<Placeholder> pairs;
    for (qsizetype i = 1; i + 1 < a.size(); i += 2)
        pairs.emplace_back(a.at(i), a.at(i + 1));
    // The routine takes its pairs as a braced list; filling them in one at a time
    // applies them in the same order, each to the text so far.
    QString text = LoadResStringEx(id);
    for (const Placeholder& p : pairs)
        text = StringTable::fill(text, {p});
    return text;
}

void print(FILE* to, const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

// Writes the settings changed by a command to disk; a store that cannot be written is
// a failure of the command.
void flushSettings()
{
    if (!SettingsStore::sync())
        throw ProbeError{QStringLiteral("The settings file could not be written.")};
}

// Runs one of the database file routines: "True", or "False" and its ErrText.
QString upkeepResult(bool (*routine)(QString&))
{
    QString err;
    const bool ok = routine(err);
    if (ok) {
        flushSettings();
        return QStringLiteral("True");
    }
    SettingsStore::sync();
    print(stdout, oneLine(QStringLiteral("False ") + err));
    throw ProbeError{err};
}

const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {QStringLiteral("ChangeCase"), QStringLiteral("TEXT MODE"), 2, 2,
         [](const QStringList& a) {
             return ChangeCase(a.at(0), toInt(a.at(1), QStringLiteral("MODE")));
         }},
        {QStringLiteral("StrToSingle"), QStringLiteral("TEXT"), 1, 1,
         [](const QStringList& a) { return number(StrToSingle(a.at(0))); }},
        {QStringLiteral("GetFileName"), QStringLiteral("PATH"), 1, 1,
         [](const QStringList& a) { return GetFileName(a.at(0)); }},
        {QStringLiteral("SwapPairs"), QStringLiteral("TEXT 0|1"), 2, 2,
         [](const QStringList& a) {
             return SwapPairs(a.at(0), toFlag(a.at(1), QStringLiteral("direction")));
         }},
        {QStringLiteral("GetLocaleString"), QStringLiteral("14|15"), 1, 1,
         [](const QStringList& a) {
             return GetLocaleString(toInt(a.at(0), QStringLiteral("item")));
         }},
        {QStringLiteral("LoadResStringEx"), QStringLiteral("NUMBER [PLACEHOLDER VALUE]..."), 1, -1,
         loadResStringEx},
        {QStringLiteral("GetExchangeRate"), QString(), 0, 0,
         [](const QStringList&) {
             const float rate = GetExchangeRate();
             flushSettings();
             return number(rate);
         }},
        {QStringLiteral("WriteFirmData"), QStringLiteral("KEY TEXT"), 2, 2,
         [](const QStringList& a) {
             // The stored form holds control characters: it is not printed.
             if (!WriteFirmData(a.at(0), a.at(1))) {
                 print(stdout, QStringLiteral("False"));
                 throw ProbeError{FirmDataRefusal(a.at(1).trimmed())};
             }
             flushSettings();
             return QStringLiteral("True");
         }},
        {QStringLiteral("ReadFirmData"), QStringLiteral("KEY"), 1, 1,
         [](const QStringList& a) { return ReadFirmData(a.at(0)); }},
        {QStringLiteral("ReadBool"), QStringLiteral("SECTION KEY DEFAULT"), 3, 3,
         [](const QStringList& a) {
             const bool def = SettingsStore::textToBool(a.at(2), false);
             return SettingsStore::boolText(SettingsStore::readBool(a.at(0), a.at(1), def));
         }},
        // --- Database file upkeep: "True", or "False" and the ErrText on one line
        // (printed, and its text also reported as the failure).
        {QStringLiteral("BackupDatabase"), QString(), 0, 0,
         [](const QStringList&) { return upkeepResult(BackupDatabase); }},
        {QStringLiteral("RestoreBackupDatabase"), QString(), 0, 0,
         [](const QStringList&) { return upkeepResult(RestoreBackupDatabase); }},
        {QStringLiteral("RepairDatabase"), QString(), 0, 0,
         [](const QStringList&) { return upkeepResult(RepairDatabase); }},
        {QStringLiteral("CheckDatabase"), QString(), 0, 0,
         [](const QStringList&) {
             // Nobody to ask here: every question is answered "No", an OK box is
             // acknowledged and the file dialog is cancelled.
             struct AnswerNo : Prompter
             {
                 MsgResult message(const QString&, const QString&, MsgIcon, MsgButtons buttons,
                                   MsgResult) override
                 {
                     switch (buttons) {
                     case MsgButtons::Ok:
                         return MsgResult::Ok;
                     case MsgButtons::OkCancel:
                         return MsgResult::Cancel;
                     default:
                         return MsgResult::No;
                     }
                 }
                 QString input(const QString&, const QString&, const QString&) override
                 {
                     return {};
                 }
                 std::optional<QString> openFile(const QString&, const QList<FileFilter>&,
                                                 const QString&, bool) override
                 {
                     return std::nullopt;
                 }
                 OpenTargetResult openTarget(const QString&) override
                 {
                     return OpenTargetResult::Failed;
                 }
                 bool showHelp(const QString&, HelpCommand, int) override { return false; }
                 void closeHelp() override {}
                 void setWaitCursor(bool on) override { wait = on; }
                 bool waitCursor() const override { return wait; }
                 int execDialog(QDialog*) override { return 0; }
                 QAction* popupMenu(QMenu*, const QPoint&) override { return nullptr; }
                 bool wait = false;
             } answerNo;
             Prompter* previous = Prompter::install(&answerNo);
             struct Reinstall
             {
                 Prompter* p;
                 ~Reinstall() { Prompter::install(p); }
             } reinstall{previous};
             return upkeepResult(CheckDatabase);
         }},
    };
    return table;
}

QString usage()
{
    QStringList lines{QStringLiteral("usage: dorvanel-probe COMMAND [ARGUMENT]...")};
    for (const Command& c : commands())
        lines << QStringLiteral("  ") + QStringLiteral("%1 %2").arg(c.name, c.usage).trimmed();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Dorvanel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Dorvanel"));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        print(stderr, usage());
        return 2;
    }
    const QString name = args.takeFirst();
    for (const Command& c : commands()) {
        if (c.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (args.size() < c.minArgs || (c.maxArgs >= 0 && args.size() > c.maxArgs)) {
            print(stderr,
                  QStringLiteral("usage: dorvanel-probe %1 %2").arg(c.name, c.usage).trimmed());
            return 2;
        }
        try {
            print(stdout, oneLine(c.run(args)));
            return 0;
        } catch (const ProbeError& e) {
            print(stderr, oneLine(e.text));
        } catch (const MissingStringError& e) {
            print(stderr, QString::fromUtf8(e.what()));
        } catch (const std::exception& e) {
            print(stderr, QString::fromUtf8(e.what()));
        }
        return 1;
    }
    print(stderr, QStringLiteral("unknown command: %1\n%2").arg(name, usage()));
    return 2;
}
