#include "Widgets/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include "Common/sysutil.h"
#include "Logic/settings.h"

namespace theme {

namespace {

struct Registry {
    QMutex mutex;
    QHash<QWidget*, QString> styles;
    // Guards for the restyle snapshot: the hash key alone could dangle.
    QHash<QWidget*, QPointer<QWidget>> guards;
};

Registry& registry()
{
    static Registry* instance = new Registry();
    return *instance;
}

// The widgets of the tree that have been polished already.
void collectPolished(QWidget* widget, QList<QPointer<QWidget>>& polished)
{
    if (widget->testAttribute(Qt::WA_WState_Polished))
        polished.append(widget);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            collectPolished(static_cast<QWidget*>(child), polished);
    }
}

void loadSheet(QWidget* widget, const QString& styleName, int skin)
{
    QString error;
    QString content;
    if (!sysutil::readFile(styleSheetPath(styleName, skin), &error, &content))
        return;
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        // Qt restyles a polished tree itself.
        widget->setStyleSheet(content);
        return;
    }
    // Under an ancestor's sheet (the module root's), Qt applies a sheet set
    // on a widget not polished yet only at its polish, and its children
    // polished before (a stack's first page, a table header) keep their old
    // look and measures. The tree is polished under the new sheet, and those
    // are restyled: polishing it all first and restyling it all again cost
    // twice, the rows of every task list at start.
    QList<QPointer<QWidget>> early;
    collectPolished(widget, early);
    widget->setStyleSheet(content);
    widget->ensurePolished();
    QEvent change(QEvent::StyleChange);
    for (const QPointer<QWidget>& part : std::as_const(early)) {
        if (!part)
            continue;
        part->style()->polish(part.data());
        QCoreApplication::sendEvent(part.data(), &change);
    }
}

// The skin's variant of a plain picture name ("_dark", "_fresh" suffix).
QString skinned(const QString& base)
{
    switch (currentSkin()) {
    case kDarkSkin:
        return QStringLiteral(":/images/%1_dark.png").arg(base);
    case kFreshSkin:
        return QStringLiteral(":/images/%1_fresh.png").arg(base);
    default:
        return QStringLiteral(":/images/%1.png").arg(base);
    }
}

} // namespace

int currentSkin()
{
    return LocalSettings::instance()->skin();
}

bool isDark()
{
    return currentSkin() == kDarkSkin;
}

QString styleSheetPath(const QString& styleName, int skin)
{
    return QStringLiteral(":/qss/%1_%2.qss").arg(styleName).arg(skin);
}

void applySkin(QWidget* widget, const QString& styleName)
{
    widget->setWindowTitle(QStringLiteral("Ostrick"));
    // The sheet is set outside the lock: a widget destroyed meanwhile takes
    // the lock in its destroyed handler.
    loadSheet(widget, styleName, currentSkin());
    Registry& reg = registry();
    QMutexLocker lock(&reg.mutex);
    if (reg.styles.contains(widget))
        return;
    reg.styles.insert(widget, styleName);
    reg.guards.insert(widget, QPointer<QWidget>(widget));
    QObject::connect(
        widget, &QObject::destroyed, widget,
        [widget] {
            Registry& r = registry();
            QMutexLocker inner(&r.mutex);
            r.styles.remove(widget);
            r.guards.remove(widget);
        },
        Qt::DirectConnection);
}

void setSkin(int skin)
{
    QVector<QPair<QPointer<QWidget>, QString>> snapshot;
    {
        Registry& reg = registry();
        QMutexLocker lock(&reg.mutex);
        if (skin == currentSkin())
            return;
        LocalSettings::instance()->setSkin(skin);
        for (auto it = reg.styles.cbegin(); it != reg.styles.cend(); ++it)
            snapshot.append({reg.guards.value(it.key()), it.value()});
    }
    for (const auto& [widget, styleName] : snapshot) {
        if (widget)
            loadSheet(widget.data(), styleName, skin);
    }
}

QString copyOrderIcon()
{
    return skinned(QStringLiteral("operator_copy_order"));
}

QString moreIcon()
{
    return skinned(QStringLiteral("operator_more"));
}

QString detailIcon()
{
    return skinned(QStringLiteral("operator_detail"));
}

QString checkBoxIcon(bool checked)
{
    return checked ? QStringLiteral(":/images/check_box_checked.png")
                   : QStringLiteral(":/images/check_box_unchecked.png");
}

int taskShowMode()
{
    return LocalSettings::instance()->value(QStringLiteral("task_show_mode")).toInt();
}

void setTaskShowMode(int mode)
{
    LocalSettings::instance()->setValue(QStringLiteral("task_show_mode"), QString::number(mode));
}

QString vipLevelName(int level)
{
    static const char* const names[] = {"普通会员", "黄金会员", "铂金会员", "钻石会员", "皇冠会员"};
    if (level < 1 || level > 5)
        return QString();
    return QString::fromUtf8(names[level - 1]);
}

QString vipLevelIcon(int level)
{
    return QStringLiteral(":/images/vip_level_%1.png").arg(level);
}

QString vipLevelBackIcon(int level)
{
    return QStringLiteral(":/images/vip_level_back_%1.png").arg(level);
}

} // namespace theme
