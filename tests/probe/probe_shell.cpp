// Probe commands of the common module, the settings and the database file upkeep.

#include "tests/probe/Probe.h"

#include "resources/StringTable.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <vector>

namespace {

using namespace Probe;

QString loadResStringEx(const QStringList& a)
{
    if (a.size() % 2 == 0)
        throw Error{QStringLiteral("placeholders and values must come in pairs")};
    const int id = toInt(a.at(0), QStringLiteral("NUMBER"));
    std::vector<Placeholder> pairs;
    for (qsizetype i = 1; i + 1 < a.size(); i += 2)
        pairs.emplace_back(a.at(i), a.at(i + 1));
    // The routine takes its pairs as a braced list; filling them in one at a time
    // applies them in the same order, each to the text so far.
    QString text = LoadResStringEx(id);
    for (const Placeholder& p : pairs)
        text = StringTable::fill(text, {p}, PlaceholderText);
    return text;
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
    throw Error{err};
}

const Registrar commands{{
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
     [](const QStringList& a) { return GetLocaleString(toInt(a.at(0), QStringLiteral("item"))); }},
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
             throw Error{FirmDataRefusal(a.at(1).trimmed())};
         }
         flushSettings();
         return QStringLiteral("True");
     }},
    {QStringLiteral("ReadFirmData"), QStringLiteral("KEY"), 1, 1,
     [](const QStringList& a) {
         // A settings file that cannot be read is said, not shown as an empty value.
         if (QString why; !SettingsStore::readable(why))
             throw Error{why};
         return ReadFirmData(a.at(0));
     }},
    {QStringLiteral("ReadBool"), QStringLiteral("SECTION KEY DEFAULT"), 3, 3,
     [](const QStringList& a) {
         const bool def = SettingsStore::textToBool(a.at(2), false);
         return SettingsStore::boolText(SettingsStore::readBool(a.at(0), a.at(1), def));
     }},
    // Database file upkeep: "True", or "False" and the ErrText on one line (printed,
    // and its text also reported as the failure).
    {QStringLiteral("BackupDatabase"), QString(), 0, 0,
     [](const QStringList&) { return upkeepResult(BackupDatabase); }},
    {QStringLiteral("RestoreBackupDatabase"), QString(), 0, 0,
     [](const QStringList&) { return upkeepResult(RestoreBackupDatabase); }},
    {QStringLiteral("RepairDatabase"), QString(), 0, 0,
     [](const QStringList&) { return upkeepResult(RepairDatabase); }},
    // Without --answers every question is answered No and the file dialog cancelled.
    {QStringLiteral("CheckDatabase"), QString(), 0, 0,
     [](const QStringList&) { return upkeepResult(CheckDatabase); }},
}};

} // namespace
