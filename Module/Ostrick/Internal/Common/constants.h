#pragma once
// Module-wide values fixed at load: the two local stores, their tables, the
// lucky-spin prize table and the remembered e-mail address.
#include <QMap>
#include <QString>

namespace constants {

// The fixed Windows locations as the product names them; files live at
// their mapping under the data root (Platform::Paths::FromWindows), taken
// at use, after the process has chosen its data root.
extern const QString pluginIniPath;  // INI file without extension
extern const QString settingsDbPath; // SQLite file without extension
QString pluginIniFile();
QString settingsDbFile();

extern const QString loginAccountTable;
extern const QString basicSettingsTable;
extern const QString taskDownloadTable;

// Ticket code -> wheel sector and prize name (lookups default to 0 and "").
extern const QMap<int, int> luckySpinSectors;
extern const QMap<int, QString> luckySpinPrizeNames;

// The last address the user sent results to (GUI thread only).
extern QString rememberedEmail;

} // namespace constants
