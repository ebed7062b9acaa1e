#pragma once

// dorvanel-probe's command registry. Each area keeps its commands in a file of its own
// (probe_<area>.cpp) and registers them there:
//
//     static const Probe::Registrar reg{{
//         {u"NumberToWords"_s, u"TEXT 0|1"_s, 2, 2, [](const QStringList& a) { ... }},
//     }};
//
// A command returns its one line of output; line breaks in it are printed as \r and
// \n. A failure throws Probe::Error (its text goes to stderr, exit code 1).

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <initializer_list>

namespace Probe {

struct Error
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

/// Adds commands to the registry (from a static object of a command file).
struct Registrar
{
    Registrar(std::initializer_list<Command> commands);
};

/// Line breaks shown as the two characters \r and \n.
QString oneLine(QString s);
/// A number in one form whatever the locale: "." and up to 7 significant digits.
QString number(double value);
int toInt(const QString& text, const QString& what);
double toDouble(const QString& text, const QString& what);
/// 0/1 or False/True (any case).
bool toFlag(const QString& text, const QString& what);
/// Splits "KEY=VALUE" arguments; throws for an argument without "=".
QList<std::pair<QString, QString>> keyValues(const QStringList& args);
void print(FILE* to, const QString& line);
/// Writes the settings a command changed; a store that cannot be written is a failure.
void flushSettings();

} // namespace Probe
