#pragma once
// The "基本设置" page: result-download settings, DCC plug-in tools, cache
// clearing, network tools, log upload, the white list and the about panel.
#include <QString>
#include <QWidget>

namespace Ui {
class WgtVendrelSettings;
}

class WgtVendrelSettings : public QWidget {
    Q_OBJECT

public:
    explicit WgtVendrelSettings(QWidget* parent = nullptr);
    ~WgtVendrelSettings() override;

    // Settings key, in the module's group, of the network reset command line.
    static constexpr char kNetworkResetCommand[] = "NetworkResetCommand";
    // The executable names the white-list button copies, one per line.
    static QString WhiteListText();

private slots:
    void SlotBtnClearCache();
    void SlotBtnNetReset();
    void SlotBtnUploadLog();

private:
    void SetUpDownloadControls();
    // Installs the start-up scripts again and shows the outcome per DCC
    // installation.
    void AutoFix();
    void CopyWhiteList();

    Ui::WgtVendrelSettings* ui;
};
