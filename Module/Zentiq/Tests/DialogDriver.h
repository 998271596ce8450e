#pragma once

// Drives the modal download dialog from inside its own loop. By object
// names only, so tests of the module library from outside can use it too.
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QString>
#include <QToolButton>

#include <functional>
#include "Support/Screenshot.h"

namespace ZentiqTest {

struct DialogRun {
    bool opened = false;
    int result = -1; // QDialog::Accepted / Rejected once closed
};

// Runs `start` (which opens the dialog and returns once it is closed); as
// soon as the dialog is shown, `act` runs on it within its modal loop and
// must see to it being closed.
DialogRun RunDialog(const std::function<void()>& start, const std::function<void(QDialog&)>& act);

// The dialog's form, by object name.
inline QString Title(QDialog& d)
{
    return d.findChild<QLabel*>("labTitle")->text();
}
inline QToolButton* Button(QDialog& d, const char* name)
{
    return d.findChild<QToolButton*>(name);
}
inline int Page(QDialog& d)
{
    return d.findChild<QStackedWidget*>("stackedWidget")->currentIndex();
}

// Waits for the title to read `title` (the batch reports through the loop).
bool WaitForTitle(QDialog& d, const QString& title, int ms = 20000);

// Saves the finished dialog as build/screenshots/<name>.png and checks the
// picture: the dialog's size, and its "open folder" button filled with the
// brand's blue by the module's sheet.
void ExpectFinishedShot(QDialog& d, const QString& name);

} // namespace ZentiqTest
