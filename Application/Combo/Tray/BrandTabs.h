#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace TrayDock {

// One tab of the main window and the module entry that makes its page.
struct BrandTab {
    QString text;
    QString icon;
    int width = 0;
    QWidget* (*instance)(QWidget* parent) = nullptr;
    // Content laid into the page after the window's first expose, or when
    // the tab is chosen before that; none for most tabs.
    void (*late)(QWidget* page) = nullptr;
    // The module starts nothing when its page is made (no server, no loop
    // before sign-in): when the tab is not in sight at start, its page is
    // made after the first expose, or when the tab is chosen.
    bool quiet = false;
};

// The tabs of a brand in order; none for an unknown brand word.
QList<BrandTab> TabsOf(const QString& brand);

} // namespace TrayDock
