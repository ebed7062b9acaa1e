#pragma once

// Every test executable starts through DORVANEL_TEST_MAIN: it runs offscreen, with a
// fixed locale, a settings store, a program folder and a home folder of its own in a
// temporary folder (never the user's store, home or the source tree), and with the scripted
// prompter installed, so that no modal exchange can block.
//
// DORVANEL_DESKTOP_TEST_MAIN is the same on a real X server (the one DISPLAY names,
// with a window manager running), for what only a real display shows: window places
// under a window manager, menus, focus. Without a display it exits with
// TestMain::SkipCode, which CTest reports as skipped.

#include "shell/core/ProcessSetup.h"
#include "tests/support/ScriptedPrompter.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace TestMain {

/// The temporary folder of this test run: settings under "config", the program
/// folder under "program", the home folder (where PDFs are proposed and the start
/// looks for leftovers) under "home".
inline QString& root()
{
    static QString r;
    return r;
}

/// Exit code of a desktop test that found no display (CTest's SKIP_RETURN_CODE).
constexpr int SkipCode = 77;

inline void prepareEnvironment(QTemporaryDir& dir, bool desktop = false)
{
    ProcessSetup::settleTimeZone();
    qputenv("QT_QPA_PLATFORM", desktop ? "xcb" : "offscreen");
    root() = dir.path();
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(config);
    QDir().mkpath(program);
    QDir().mkpath(home);
    qputenv("HOME", home.toLocal8Bit());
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

#define DORVANEL_TEST_MAIN(TestObject) DORVANEL_TEST_MAIN_ON(TestObject, false)

#define DORVANEL_DESKTOP_TEST_MAIN(TestObject) DORVANEL_TEST_MAIN_ON(TestObject, true)

#define DORVANEL_TEST_MAIN_ON(TestObject, desktop)                                                 \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (desktop && qEnvironmentVariableIsEmpty("DISPLAY")) {                                   \
            fprintf(stderr, "No DISPLAY: this test needs a real X server.\n");                     \
            return TestMain::SkipCode;                                                             \
        }                                                                                          \
        QTemporaryDir testDir;                                                                     \
        TestMain::prepareEnvironment(testDir, desktop);                                            \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestMain::prepareApplication();                                                            \
        ScriptedPrompter prompter;                                                                 \
        Prompter::install(&prompter);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
