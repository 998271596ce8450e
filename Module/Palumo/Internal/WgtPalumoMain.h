#pragma once
// The page shown while a customer is signed in: the menu, the region chooser,
// the user bar and the node list, net disk and images pages.
#include <QWidget>

namespace Ui {
class WgtPalumoMain;
}

class WgtPalumoMain : public QWidget
{
    Q_OBJECT

public:
    explicit WgtPalumoMain(QWidget* parent);
    ~WgtPalumoMain() override;

private slots:
    void SlotChangeMenu(int idx);
    void SlotLoginSucceed();
    void SlotCbRegion(int idx);

private:
    Ui::WgtPalumoMain* ui;
};
