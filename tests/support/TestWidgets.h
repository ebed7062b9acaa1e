#pragma once

// Helpers that tests share to reach and drive a window's controls.

#include "shell/core/SettingsStore.h"
#include "tests/support/TestWait.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QString>
#include <QTest>
#include <QWidget>

namespace TestWidgets {

/// The child control of type T named name; a missing control ends the test program
/// with its name (a renamed control is a broken test, not a failed check).
template <typename T> T* child(const QObject* parent, const QString& name)
{
    auto* c = parent->findChild<T*>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

template <typename T> T* child(const QObject* parent, const char* name)
{
    return child<T>(parent, QString::fromLatin1(name));
}

/// Types text into w one character at a time, as key presses. Works for any
/// character (QTest::keyClicks refuses those outside Latin-1).
inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

/// Replaces a box's text as a person would: select all, delete, type.
inline void retype(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

/// Presses key in window's control named name with the focus given to it and the
/// window active first, as a person presses it (a window's key preview sees only the
/// keys of its focused control); false when the window did not become active.
inline bool pressIn(QWidget* window, const QString& name, Qt::Key key)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, TestWait::Deadline))
        return false;
    auto* control = child<QWidget>(window, name);
    control->setFocus();
    QTest::keyClick(control, key);
    return true;
}

/// Empties the test's settings store, so that a test row does not see what an
/// earlier row stored.
inline void clearSettings()
{
    // Values the store has not written yet would outlive the clearing.
    SettingsStore::sync();
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
              QStringLiteral("Dorvanel"))
        .clear();
}

} // namespace TestWidgets
