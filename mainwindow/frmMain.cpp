#include "mainwindow/frmMain.h"

#include "shell/core/modMain.h"
#include "shell/frmSplash.h"

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    resize(688, 520);
}

void frmMain::Display()
{
    setWindowTitle(LoadResStringEx(1));
    show();
    frmSplash::DistroySplashForm();
}
