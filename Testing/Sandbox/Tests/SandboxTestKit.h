#pragma once
// A brand's sandbox program started by a test (services only, in a folder of
// the test's private root, timelines shortened), the settings it wrote taken
// over by the test, the tray host's window of this binary's brand opened in
// the test, sign-in through the real login page and screenshots under
// build/screenshots/sandbox/. The services run in their own process: a
// brand's protocol and its fake cannot share a binary with the module.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <memory>
#include "SandboxServices.h"
#include "Support/Contrast.h"
#include "Support/Screenshot.h"

namespace SandboxTest {

class SandboxTest : public ::testing::Test {
protected:
    void TearDown() override;
    // Starts the services and opens the host window on its login page. One
    // step of the services' scripted timelines lasts `step`.
    void Start(const QString& brand, std::chrono::milliseconds step = std::chrono::milliseconds(1000));
    // Signs in through the login page's fields and button with the first
    // demo account the sandbox printed.
    void SignIn();
    // The child of that type and name that is on show (pages of other
    // brand tabs carry the same names).
    template <class T>
    T* Visible(const char* name) const
    {
        for (T* child : name ? window->findChildren<T*>(name) : window->findChildren<T*>()) {
            if (child->isVisible())
                return child;
        }
        return nullptr;
    }
    // Saves the window as build/screenshots/sandbox/<name>.png and checks the
    // picture: the window's size and the base sheet's colour on the current
    // tab. The picture.
    QImage Screenshot(const QString& name);
    // Waits until a view on show in `page` lists at least `rows` rows.
    bool ShowsRows(QWidget* page, int rows);
    // Waits until `page` shows at least `count` widgets of that class.
    bool ShowsWidgets(QWidget* page, const char* className, int count);

    QString root;         // the sandbox's private folder
    QStringList accounts; // "name / password" of this brand, as printed
    std::unique_ptr<Services> sandbox;
    std::unique_ptr<QWidget> window; // the tray host's main window
};

} // namespace SandboxTest
