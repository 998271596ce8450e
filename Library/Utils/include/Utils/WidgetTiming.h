#pragma once

#include "Utils/UtilsExport.h"

// Every interval the widget kit waits on, in milliseconds, in one place so
// tests can shorten them.
struct UTILS_EXPORT WidgetTiming
{
    int toolTipVisibleMs = 1500;    // how long ToolTip::Show keeps its tip up
    int scrollMessageMs = 5000;     // ScrollMessageButton: time per message
    int rotateFrameMs = 30;         // RotateAnimation: one frame
    int qrPollMs = 2000;            // WgtLogin: scan-result poll interval
    int qrTimeoutMs = 120000;       // WgtLogin: QR code lifetime

    // The process-wide timings; tests change them before building widgets.
    static WidgetTiming& Instance();
};
