#pragma once

#include <Utils/FramelessWgt.h>

#include <QMap>
#include <functional>
#include <QSystemTrayIcon>

namespace Ui {
class WgtMain;
}

class QLabel;
class QMenu;
class QTcpServer;
class QTcpSocket;
class QToolButton;
class TabBar;
namespace TrayDock {
struct BrandTab;
}

// The tray host's one window: a tab per product module of the brand, the
// title buttons, the tray icon, the "ShowWindow" listener and the exit.
class WgtMain : public FramelessWgt {
    Q_OBJECT

public:
    // `title`: the display name, also the tray tooltip.
    explicit WgtMain(const QString& title);
    ~WgtMain() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InitTabs();
    void InitSpeed();
    void InitTray(const QString& title);
    void Listen();
    void StoreIndex(int index);
    // Lays the late content of page `index` (BrandTab::late) if still due.
    void LayLate(int index);
    void LayAllLate();
    // Puts the module page of a tab not in sight at start in its stand-in's place.
    void MakeLatePage(int index, const TrayDock::BrandTab& tab);

    void SlotMaxRestore();
    void SlotTabChanged(int index);
    void SlotPageChanged(int index);
    // The first bytes of a listener's connection, which it then closes.
    void SlotReadyRead(const QByteArray& bytes, QTcpSocket* socket);
    void SlotTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void SlotExit();
    void SlotDevToolsDestroyed();

    Ui::WgtMain* ui = nullptr;
    TabBar* tabBar = nullptr;
    QToolButton* btnSkin = nullptr;
    QToolButton* btnMin = nullptr;
    QToolButton* btnMax = nullptr;
    QToolButton* btnClose = nullptr;
    QWidget* wgtSpeed = nullptr;
    QLabel* lblVersion = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    QMenu* trayMenu = nullptr;
    // Page index -> its content still to lay; laid after the first expose.
    QMap<int, std::function<void()>> late;
    bool exposed = false;
    bool building = false; // the tabs are being made and restored
};
