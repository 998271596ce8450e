#pragma once
// The basic settings page: where results are downloaded and what follows a
// download, the 3ds Max plug-in repair, maintenance actions (script update,
// network diagnosis and reset, cache clearing, log upload), the white list of
// the client's programs, archive and upload options, the cache folder and the
// 3ds Max toolbox switch; beside them the about panel with the two QR codes.
// Every control writes its setting to LocalSettings at once; building or
// showing the page writes nothing.
#include <memory>
#include <string>

#include <QString>
#include <QWidget>

class CustomerQrLoader;
namespace Ui {
class BasicSettingsWidget;
}

class BasicSettingsWidget : public QWidget {
    Q_OBJECT

public:
    explicit BasicSettingsWidget(QWidget* parent = nullptr);
    ~BasicSettingsWidget() override;

    // Loads the customer-service QR picture unless this address is already
    // loaded or loading.
    void setCustomerQRUrl(const std::string& address);
    // Check and enabled state of the toolbox switch from the toolbox rule.
    void refreshToolboxSwitch();
    // The client's programs for the white lists of security software, one
    // per line.
    static QString whiteListText();

signals:
    void sglUpdateSuccess();

public slots:
    void slotClearCache();
    void slotPluginInstall();
    void slotPluginAutoInstall();
    void SlotBtnUploadLog();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void init();
    void savePathModeChanged();
    void zipFormatChanged();
    void chooseSavePath();
    void chooseCacheDir();
    void checkUpdate();
    void openSpeedTest();
    void copyWhiteList();
    void resetNetwork();

    std::unique_ptr<Ui::BasicSettingsWidget> ui;
    CustomerQrLoader* qrLoader = nullptr;
};
