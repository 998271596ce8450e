#pragma once
// The Palumo tab: a stack of the login page (0) and the main page (1) that
// follows sign-in, sign-out and going offline. Creating it starts the
// module's services and makes the login page; the main page, the bulk of the
// widgets, is made by BuildPages. The module's only export.
#include <QStackedWidget>

#include <memory>

#if defined(__GNUC__)
#define PALUMO_EXPORT __attribute__((visibility("default")))
#else
#define PALUMO_EXPORT
#endif

namespace pb {
class UserInfo;
}
class WgtPalumoMain;

class PALUMO_EXPORT WgtPalumo : public QStackedWidget {
    Q_OBJECT

public:
    // The one widget of the process; the parent counts on the first call only.
    static WgtPalumo* Instance(QWidget* parent);
    ~WgtPalumo() override;

    // Makes the main page if it is not there yet. The host calls it after
    // its window's first expose, or when the tab is chosen before that; a
    // sign-in makes it too. A page made after the sign-in shows what the
    // session reported already.
    void BuildPages();

private:
    explicit WgtPalumo(QWidget* parent = nullptr);

    WgtPalumoMain* mainPage = nullptr;
    bool signedIn = false;
    // The customer as last reported, for a main page made later.
    std::shared_ptr<pb::UserInfo> user;
};
