/*
 * Defines the module's shared constants and maps the two Windows store paths to real ones. They
 * are built during static initialisation, so static initialisers in other source files must not
 * rely on them.
 */
#include "Common/constants.h"

#include <Platform/Paths.h>

namespace constants {

const QString pluginIniPath = QStringLiteral("C:/ProgramData/OSK/plugin");
const QString settingsDbPath = QStringLiteral("C:/ProgramData/OSK/settings");

// Maps the path anew on each call and keeps no result.
QString pluginIniFile()
{
    return Platform::Paths::FromWindows(pluginIniPath);
}

QString settingsDbFile()
{
    return Platform::Paths::FromWindows(settingsDbPath);
}

const QString loginAccountTable = QStringLiteral("login_account_record");
const QString basicSettingsTable = QStringLiteral("basic_settings");
const QString taskDownloadTable = QStringLiteral("task_download_record");

// Code 0 is a real key, at sector 2. Sector 0 belongs to 2006 but is also the lookup default, so
// the number alone does not show whether a code is known.
const QMap<int, int> luckySpinSectors = {{2006, 0}, {2007, 1}, {0, 2},    {5010, 3}, {5011, 4},
                                         {9001, 5}, {9005, 6}, {9111, 7}, {2003, 8}};

// Has the same nine keys as the sector map; a new code needs an entry in both.
const QMap<int, QString> luckySpinPrizeNames = {{2006, QStringLiteral("96线程5折渲染券")},
                                                {2007, QStringLiteral("240线程5折渲染券")},
                                                {0, QStringLiteral("谢谢惠顾")},
                                                {5010, QStringLiteral("充200送40充值券")},
                                                {5011, QStringLiteral("充500送150充值券")},
                                                {9001, QStringLiteral("R币1个")},
                                                {9005, QStringLiteral("R币5个")},
                                                {9111, QStringLiteral("R币888个")},
                                                {2003, QStringLiteral("48线程1小时免费渲染券")}};

QString rememberedEmail;

} // namespace constants
