#pragma once

#include <QStackedWidget>

#if defined(__GNUC__)
#define VENDREL_SHELL_EXPORT __attribute__((visibility("default")))
#else
#define VENDREL_SHELL_EXPORT
#endif

// The module's root widget as the tray host sees it: a stand-in until the
// module itself lands. It registers the module's sheet and starts nothing.
class WgtVendrel : public QStackedWidget
{
    Q_OBJECT

public:
    // The one widget of the process; the parent counts on the first call only.
    VENDREL_SHELL_EXPORT static WgtVendrel* Instance(QWidget* parent);

private:
    explicit WgtVendrel(QWidget* parent);
};
