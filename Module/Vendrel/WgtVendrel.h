#pragma once
// The Vendrel tab of the tray host: a stack of the login page (0) and the
// main page (1), switched by the module's session signals. Creating it starts
// the module. The class is the module library's one export.
#include <QStackedWidget>

#if defined(__GNUC__)
#define VENDREL_EXPORT __attribute__((visibility("default")))
#else
#define VENDREL_EXPORT
#endif

class VENDREL_EXPORT WgtVendrel : public QStackedWidget
{
    Q_OBJECT

public:
    // The one widget of the process; `parent` counts on the first call only.
    static WgtVendrel* Instance(QWidget* parent);

private:
    explicit WgtVendrel(QWidget* parent = nullptr);
    ~WgtVendrel() override;

    // Runs when the application object goes: the widget and the module's
    // services that hold widgets or threads end before it.
    static void Teardown();
};
