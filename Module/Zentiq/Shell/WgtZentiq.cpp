#include "WgtZentiq.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <StyleController.h>

WgtZentiq::WgtZentiq(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WgtZentiq"));
    resize(905, 493);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 50, 0, 0);
    auto* label = new QLabel(QStringLiteral("Zentiq"), this);
    label->setObjectName(QStringLiteral("labAppName"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

WgtZentiq* WgtZentiq::Instance(QWidget* parent)
{
    // Kept until the application object goes away; a widget must not outlive it.
    static QPointer<WgtZentiq> widget;
    static bool created = false;
    if (!created) {
        created = true;
        widget = new WgtZentiq(parent);
        StyleController::Register(widget, QStringLiteral(":/StyleSheet/Zentiq.qss"));
        qAddPostRoutine([] { delete widget.data(); });
    }
    return widget;
}
