#pragma once
// The Vendrel tab of the tray host: a stack of the login page (0) and the
// main page (1), switched by the module's session signals. Creating it starts
// the module's services; the login page is made when the widget is first
// shown, and the main page, the bulk of the widgets, by BuildPages (which
// makes the login page first). The class is the module library's one export.
#include <QStackedWidget>

#if defined(__GNUC__)
#define VENDREL_EXPORT __attribute__((visibility("default")))
#else
#define VENDREL_EXPORT
#endif

class WgtVendrelMain;

class VENDREL_EXPORT WgtVendrel : public QStackedWidget {
    Q_OBJECT

public:
    // The one widget of the process; `parent` counts on the first call only.
    static WgtVendrel* Instance(QWidget* parent);
    // Runs when the application object goes (tests call it directly): the
    // module's work is cancelled (calls, pauses, transfers, child processes),
    // its threads and pools stop within VendrelTiming::teardownLimit, and the
    // widget goes before it. The module cannot start again afterwards; a
    // second call does nothing.
    static void Teardown();

    // Makes the login and the main page if they are not there yet. The host
    // calls it after its window's first expose, or when the tab is chosen
    // before that; a sign-in or a task sent by a DCC makes it too. A page
    // made after the sign-in shows what the session holds already.
    void BuildPages();

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit WgtVendrel(QWidget* parent = nullptr);
    ~WgtVendrel() override;

    void BuildLogin();

    QWidget* login = nullptr;
    WgtVendrelMain* mainPage = nullptr;
    bool signedIn = false;
};
