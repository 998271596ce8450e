#pragma once

#include "Utils/Timing.h"
#include "Utils/UtilsExport.h"

// Every interval the widget kit waits on, in milliseconds, in one place so
// tests can shorten them (before building the widgets that read them).
struct UTILS_EXPORT WidgetTiming : Utils::Timing<WidgetTiming> {
    int toolTipVisibleMs = 1500; // how long ToolTip::Show keeps its tip up
    int scrollMessageMs = 5000;  // ScrollMessageButton: time per message
    int rotateFrameMs = 100;     // RotateAnimation: one frame (a turn in 1.8 s)
    int qrPollMs = 2000;         // WgtLogin: scan-result poll interval
    int qrTimeoutMs = 120000;    // WgtLogin: QR code lifetime
    UTILS_TIMING_STORE(WidgetTiming);
};
