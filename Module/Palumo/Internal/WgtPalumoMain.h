#pragma once
// The page shown while a customer is signed in: the menu, the region chooser,
// the user bar and the node list, net disk and images pages.
#include <QWidget>

#include <chrono>
#include <memory>

namespace pb {
class UserInfo;
}
namespace Ui {
class WgtPalumoMain;
}

class WgtPalumoMain : public QWidget {
    Q_OBJECT

public:
    explicit WgtPalumoMain(QWidget* parent);
    ~WgtPalumoMain() override;

    // Stops the pages' workers and transfers, cancelling what they do, and
    // waits for them until `deadline`; false when something still runs then.
    bool Stop(std::chrono::steady_clock::time_point deadline);
    // For a page made after the sign-in: shows what the sign-in and the
    // syncs since reported (the regions, `user`, the nodes) as a sign-in does.
    void ShowSession(const std::shared_ptr<pb::UserInfo>& user);

protected:
    // A press on the region chooser's text opens its list, as its arrow does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void SlotChangeMenu(int idx);
    void SlotLoginSucceed();
    void SlotCbRegion(int idx);

private:
    Ui::WgtPalumoMain* ui;
};
