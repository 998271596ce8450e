#pragma once
// The net disk: a browser over the current region's bucket below the
// customer's prefix, the transfer list it hands its uploads and downloads to,
// and gauges of the storage and download traffic used.
#include <QString>
#include <QWidget>

#include <cstdint>

class WgtPalumoTransfer;

namespace Ui {
class WgtPalumoNetDisk;
}

class WgtPalumoNetDisk : public QWidget
{
    Q_OBJECT

public:
    explicit WgtPalumoNetDisk(QWidget* parent);
    ~WgtPalumoNetDisk() override;

    // "1.50M", "-" for 0: bytes / 1024 as K, then steps of 1000 up to T.
    static QString FormatSize(int64_t bytes);

public slots:
    void SlotUpdateForm();
    void SlotUpdateInfo();
    void SlotBtnPackUp();

private:
    Ui::WgtPalumoNetDisk* ui;
    // Owned by the module widget (its Qt parent).
    WgtPalumoTransfer* transfer;
    // The region whose storage use was last queued for a report.
    int32_t lastRegion = 0;
};
