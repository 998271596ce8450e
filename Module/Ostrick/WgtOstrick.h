#pragma once
// The Ostrick tab of the tray host: a stack of the login page (0) and the
// main page (1), switched by the module's signal hub. Building it starts the
// module (its controller, the local plug-in server, the script check). The
// class is the module library's one export (with its type information, which
// the host's calls name in the sanitized build).
#include <QStackedWidget>

#if defined(__GNUC__)
#define OSTRICK_EXPORT __attribute__((visibility("default")))
#else
#define OSTRICK_EXPORT
#endif

class OSTRICK_EXPORT WgtOstrick : public QStackedWidget {
    Q_OBJECT

public:
    // The one widget of the process; `parent` counts on the first call only.
    static WgtOstrick* Instance(QWidget* parent);
    // Runs inside the application object's destructor (tests may call it
    // first): cancels every wait, call, transfer and 7-Zip run of the module,
    // lets its queues and pool end within OstrickTiming::teardownLimit,
    // closes the local plug-in server and deletes the widget, unless a
    // thread still runs then (the widget is left). No dialog is shown. The
    // module cannot start again afterwards.
    static void Teardown();
    // Builds the main page's content unless it is there (a sign-in or its
    // first show builds it too); the host calls it after its first picture.
    void BuildPages();

private:
    explicit WgtOstrick(QWidget* parent);
};
