#pragma once
// One DCC installation found by a scan (or named by the customer) and the
// outcome of installing the start-up script into it.
#include <QString>

namespace Model {

struct InstallPluginResult {
    int appType = 0; // a pb::AppType value
    QString version;
    QString installPath;
    bool succeed = true;
    QString error;
};

} // namespace Model
