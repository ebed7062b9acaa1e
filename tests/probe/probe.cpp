// dorvanel-probe: runs the program's routines on its arguments and prints the result on
// one line, so that their behaviour can be checked from a shell. Settings come from
// XDG_CONFIG_HOME, the program folder from DORVANEL_PROGRAM_FOLDER, number forms from
// the system locale, as in the program. Exit code 0 on success; on failure the error
// text goes to stderr and the exit code is not 0.
//
// --answers A,B,... answers the questions the routine asks, in turn: Yes, No, Ok or
// Cancel for a message box and a dialog, the text itself for an input box or a file
// dialog. Every message shown is printed to stderr as "MSG <number-or-text>". Past the
// list every question is cancelled (a Yes/No box answered No, an OK box acknowledged).

#include "tests/probe/Probe.h"

#include "resources/StringTable.h"
#include "shell/core/ProcessSetup.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QApplication>
#include <QDialog>
#include <QRegularExpression>

#include <exception>
#include <map>
#include <vector>

namespace Probe {

namespace {

std::vector<Command>& registry()
{
    static std::vector<Command> r;
    return r;
}

} // namespace

Registrar::Registrar(std::initializer_list<Command> commands)
{
    for (const Command& c : commands)
        registry().push_back(c);
}

QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

QString number(double value)
{
    return value == 0.0 ? QStringLiteral("0") : QString::number(value, 'g', 7);
}

int toInt(const QString& text, const QString& what)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw Error{QStringLiteral("%1 is not a whole number: %2").arg(what, text)};
    return n;
}

double toDouble(const QString& text, const QString& what)
{
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Error{QStringLiteral("%1 is not a number: %2").arg(what, text)};
    return n;
}

bool toFlag(const QString& text, const QString& what)
{
    if (text == QLatin1String("0") ||
        text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (text == QLatin1String("1") || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    throw Error{QStringLiteral("%1 must be 0 or 1: %2").arg(what, text)};
}

QList<std::pair<QString, QString>> keyValues(const QStringList& args)
{
    QList<std::pair<QString, QString>> out;
    for (const QString& a : args) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw Error{QStringLiteral("expected KEY=VALUE: %1").arg(a)};
        out.append({a.left(eq), a.mid(eq + 1)});
    }
    return out;
}

void print(FILE* to, const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

void flushSettings()
{
    if (!SettingsStore::sync())
        throw Error{QStringLiteral("The settings file could not be written: ") +
                    SettingsStore::lastError()};
}

} // namespace Probe

namespace {

using namespace Probe;

/// The number of the string-table text that a shown message is, or -1. Texts with
/// placeholders match with anything in their place.
int messageNumber(const QString& text)
{
    static std::vector<std::pair<int, QRegularExpression>> patterns = [] {
        std::map<int, QString> sorted;
        for (auto it = StringTable::all().cbegin(); it != StringTable::all().cend(); ++it)
            sorted.emplace(it.key(), it.value());
        std::vector<std::pair<int, QRegularExpression>> out;
        static const QRegularExpression placeholder(QStringLiteral("%\\d|\\|\\d"));
        for (const auto& [id, t] : sorted) {
            QString pattern;
            qsizetype from = 0;
            for (auto m = placeholder.globalMatch(t); m.hasNext();) {
                const auto match = m.next();
                pattern += QRegularExpression::escape(t.mid(from, match.capturedStart() - from));
                pattern += QStringLiteral("(.*)");
                from = match.capturedEnd();
            }
            pattern += QRegularExpression::escape(t.mid(from));
            out.emplace_back(id,
                             QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                                QRegularExpression::DotMatchesEverythingOption));
        }
        return out;
    }();
    for (const auto& [id, re] : patterns)
        if (re.match(text).hasMatch())
            return id;
    return -1;
}

/// Answers the routine's questions from the --answers list.
class ProbePrompter : public Prompter
{
public:
    explicit ProbePrompter(QStringList answers) : m_answers(std::move(answers)) {}

    MsgResult message(const QString& text, const QString&, MsgIcon, MsgButtons buttons,
                      MsgResult) override
    {
        const int id = messageNumber(text);
        print(stderr, QStringLiteral("MSG ") + (id >= 0 ? QString::number(id) : oneLine(text)));
        const QString a = next();
        if (a.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
            return MsgResult::Yes;
        if (a.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0)
            return MsgResult::No;
        if (a.compare(QLatin1String("Ok"), Qt::CaseInsensitive) == 0)
            return MsgResult::Ok;
        switch (buttons) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::YesNo:
            return MsgResult::No;
        default:
            return MsgResult::Cancel;
        }
    }
    QString input(const QString&, const QString&, const QString&) override
    {
        const QString a = next();
        return a.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0 ? QString() : a;
    }
    std::optional<QString> openFile(const QString&, const QList<FileFilter>&, const QString&,
                                    bool) override
    {
        const QString a = next();
        if (a.isEmpty() || a.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        return a;
    }
    OpenTargetResult openTarget(const QString& target) override
    {
        print(stderr, QStringLiteral("OPEN ") + target);
        return OpenTargetResult::Opened;
    }
    bool showHelp(const QString&, HelpCommand, int) override { return false; }
    void closeHelp() override {}
    void setWaitCursor(bool on) override { m_wait = on; }
    bool waitCursor() const override { return m_wait; }
    int execDialog(QDialog*) override
    {
        const QString a = next();
        return a.compare(QLatin1String("Ok"), Qt::CaseInsensitive) == 0 ||
                       a.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0
                   ? int(QDialog::Accepted)
                   : int(QDialog::Rejected);
    }
    QAction* popupMenu(QMenu*, const QPoint&) override { return nullptr; }

private:
    QString next() { return m_answers.isEmpty() ? QString() : m_answers.takeFirst(); }

    QStringList m_answers;
    bool m_wait = false;
};

QString usage()
{
    QStringList lines{
        QStringLiteral("usage: dorvanel-probe [--answers A,B,...] COMMAND [ARGUMENT]...")};
    std::vector<Command> sorted = registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    for (const Command& c : sorted)
        lines << QStringLiteral("  ") + QStringLiteral("%1 %2").arg(c.name, c.usage).trimmed();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The probe's stderr carries its own lines; the platform's notices about the
// environment (no runtime folder, say) are not among them.
void quietNotices(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type == QtDebugMsg || type == QtInfoMsg || msg.startsWith(QLatin1String("QStandardPaths")))
        return;
    print(stderr, msg);
}

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    qInstallMessageHandler(quietNotices);
    // Routines may build windows (a dialog answered through the prompter): no display
    // is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Dorvanel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Dorvanel"));

    QStringList args = QCoreApplication::arguments().mid(1);
    QStringList answers;
    if (!args.isEmpty() && (args.first() == QLatin1String("--answers") ||
                            args.first().startsWith(QLatin1String("--answers=")))) {
        QString list = args.takeFirst().mid(int(qstrlen("--answers")));
        if (list.isEmpty()) {
            if (args.isEmpty()) {
                print(stderr, usage());
                return 2;
            }
            list = args.takeFirst();
        } else {
            list = list.mid(1);
        }
        answers = list.split(QLatin1Char(','));
    }
    if (args.isEmpty()) {
        print(stderr, usage());
        return 2;
    }
    ProbePrompter prompter(answers);
    Prompter::install(&prompter);

    const QString name = args.takeFirst();
    for (const Command& c : registry()) {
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
        } catch (const Error& e) {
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
