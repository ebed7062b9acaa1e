// The program's entry: prepares the process, loads the global settings, shows the
// splash window while the database file is located and test-opened, then hands over
// to the main window.

#include "data/DbError.h"
#include "mainwindow/frmMain.h"
#include "shell/QtPrompter.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/frmSplash.h"
#include "shell/modMain_ui.h"

#include <QApplication>

namespace {

/// The application object, whose event delivery reports what no handler caught.
class Application : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        return DeliverReportingFailures([&] { return QApplication::notify(receiver, event); });
    }
};

} // namespace

bool DeliverReportingFailures(const std::function<bool()>& deliver)
{
    QString failure;
    try {
        return deliver();
    } catch (const std::exception& e) {
        failure = GetDAOErrors(e);
    } catch (...) {
        failure = QStringLiteral("[0] Unknown error");
    }
    DbEngine::clearErrors();
    msgBox(QStringLiteral("An unexpected error has occured - ") + failure, MsgIcon::Critical,
           MsgButtons::Ok);
    return false;
}

frmMain* RunStartup()
{
    // Whether help is available is asked again by every help command.
    FindHelpFile();

    KursKupovni = GetExchangeRate();
    const QString settings = QStringLiteral("Settings");
    CeneDinarske = SettingsStore::readBool(settings, QStringLiteral("CeneDinarske"), true);
    AskBeforeDelete = SettingsStore::readBool(settings, QStringLiteral("AskBeforeDelete"), true);
    MakeProperCase = SettingsStore::readBool(settings, QStringLiteral("MakeProperCase"), true);
    ShowTipsAtStartup =
        SettingsStore::readBool(settings, QStringLiteral("ShowTipsAtStartup"), true);
    ShowTipsAtRandom = SettingsStore::readBool(settings, QStringLiteral("ShowTipsAtRandom"), false);

    // The splash stands on the screen while the database check runs (it may ask).
    frmSplash::ShowSplash();

    QString ErrText;
    if (!CheckDatabase(ErrText)) {
        msgBox(QStringLiteral("Error(s) encountered while accessing the client's database.\r\n") +
                   ErrText,
               MsgIcon::Critical, MsgButtons::Ok);
        frmSplash::DistroySplashForm();
        return nullptr;
    }

    auto* window = new frmMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Display();
    // A fatal step of the start-up has unloaded the window (its message was shown).
    if (window->unloaded()) {
        delete window;
        return nullptr;
    }
    return window;
}

int Main(int argc, char** argv)
{
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvanel"));
    QApplication::setApplicationVersion(QStringLiteral(DORVANEL_VERSION));
    QtPrompter prompter;
    Prompter::install(&prompter);

    try {
        if (!RunStartup())
            return 1;
    } catch (const std::exception& e) {
        msgBox(QString::fromLocal8Bit(e.what()), MsgIcon::Critical, MsgButtons::Ok);
        frmSplash::DistroySplashForm();
        return 1;
    }
    return QApplication::exec();
}
