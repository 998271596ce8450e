#pragma once

#include <QWidget>

#if defined(__GNUC__)
#define ZENTIQ_SHELL_EXPORT __attribute__((visibility("default")))
#else
#define ZENTIQ_SHELL_EXPORT
#endif

// The module's root widget as the tray host sees it: a stand-in until the
// module itself lands. It registers the module's sheet and starts nothing.
class WgtZentiq : public QWidget
{
    Q_OBJECT

public:
    // The one widget of the process; the parent counts on the first call only.
    ZENTIQ_SHELL_EXPORT static WgtZentiq* Instance(QWidget* parent);

private:
    explicit WgtZentiq(QWidget* parent);
};
