#pragma once
// The net disk: a browser over the current region's bucket below the
// customer's prefix, the transfer list it hands its uploads and downloads to,
// and gauges of the storage and download traffic used.
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>

class WgtPalumoTransfer;

namespace Ui {
class WgtPalumoNetDisk;
}

class WgtPalumoNetDisk : public QWidget {
    Q_OBJECT

public:
    explicit WgtPalumoNetDisk(QWidget* parent);
    ~WgtPalumoNetDisk() override;

    // "1.50M", "-" for 0: bytes / 1024 as K, then steps of 1000 up to T.
    static QString FormatSize(int64_t bytes);
    // Stops the browser's work and the transfer list, and waits for them
    // until `deadline`; false when something still runs then (teardown).
    bool Stop(std::chrono::steady_clock::time_point deadline);

public slots:
    void SlotUpdateForm();
    void SlotUpdateInfo();
    void SlotBtnPackUp();

private:
    // The account signed out or went offline: the listing, the gauges and
    // the transfer list forget it.
    void ClearAccount();

    Ui::WgtPalumoNetDisk* ui;
    // Owned by the module widget (its Qt parent).
    WgtPalumoTransfer* transfer;
    // The region whose storage use was last queued for a report.
    int32_t lastRegion = 0;
};
