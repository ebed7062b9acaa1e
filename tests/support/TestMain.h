#pragma once

// Every test executable starts through DORVANEL_TEST_MAIN: it runs offscreen, with a
// fixed locale, a settings store and a program folder of its own in a temporary
// folder (never the user's store or the source tree), and with the scripted prompter
// installed, so that no modal exchange can block.

#include "shell/core/ProcessSetup.h"
#include "tests/support/ScriptedPrompter.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace TestMain {

/// The temporary folder of this test run: settings under "config", the program
/// folder under "program".
inline QString& root()
{
    static QString r;
    return r;
}

inline void prepareEnvironment(QTemporaryDir& dir)
{
    ProcessSetup::settleTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    root() = dir.path();
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(config);
    QDir().mkpath(program);
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("DORVANEL_PROGRAM_FOLDER", program.toLocal8Bit());
}

inline void prepareApplication()
{
    const QString config = QDir(root()).filePath(QStringLiteral("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope,
                       QDir(root()).filePath(QStringLiteral("system-config")));
    // Separators change results: every test runs in a comma-decimal locale unless it
    // sets another one itself.
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
}

} // namespace TestMain

#define DORVANEL_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QTemporaryDir testDir;                                                                     \
        TestMain::prepareEnvironment(testDir);                                                     \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestMain::prepareApplication();                                                            \
        ScriptedPrompter prompter;                                                                 \
        Prompter::install(&prompter);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
