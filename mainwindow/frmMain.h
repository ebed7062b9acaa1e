#pragma once

#include <QMainWindow>

/// The main window. For now an empty frame titled with the program's name, so that the
/// program runs end to end from start-up to exit.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);

    /// Start-up continuation, called once by Main after the database check: shows the
    /// window.
    void Display();
};
