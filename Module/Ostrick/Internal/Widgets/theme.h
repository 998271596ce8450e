#pragma once
// The module's skins: each themed widget registers with its style name and
// gets the sheet ":/qss/<name>_<skin>.qss"; switching the skin restyles every
// live registered widget at once. Beside it the small look helpers chosen in
// code (row-action icons, member-level titles and badges, list or table mode).
// GUI thread only.
#include <QString>

class QWidget;

namespace theme {

// Skin numbers as stored under "skin": absent or unknown reads as the default.
constexpr int kDefaultSkin = 0;
constexpr int kDarkSkin = 1;
constexpr int kFreshSkin = 2;

// The stored skin; custom-painted widgets know only dark and light.
int currentSkin();
bool isDark();

// Sets the window title "Ostrick", loads the widget's sheet for the current
// skin (an unreadable sheet leaves the old one) and registers the widget
// under its first style name until it is destroyed.
void applySkin(QWidget* widget, const QString& styleName);
// Stores the skin and restyles every live registered widget; the current
// skin stores and restyles nothing.
void setSkin(int skin);

// ":/qss/<styleName>_<skin>.qss".
QString styleSheetPath(const QString& styleName, int skin);

QString copyOrderIcon();
QString moreIcon();
QString detailIcon();
QString checkBoxIcon(bool checked);

// 0 lists, 1 tables; stored under "task_show_mode".
int taskShowMode();
void setTaskShowMode(int mode);

// "普通会员" .. "皇冠会员" for 1..5, empty otherwise.
QString vipLevelName(int level);
QString vipLevelIcon(int level);
QString vipLevelBackIcon(int level);

} // namespace theme
