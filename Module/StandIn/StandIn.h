#pragma once

// What the stand-in module root widgets share until each module lands:
// a page showing the brand's name, and the one-per-process Instance().

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <StyleController.h>

namespace StandIn {

// Lays a centred label with the brand's name into `page`.
inline void AddNameLabel(QWidget* page, const QString& brand)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 50, 0, 0);
    auto* label = new QLabel(brand, page);
    label->setObjectName(QStringLiteral("labAppName"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

// The one root widget of the process, created on the first call (the parent
// counts then only) and registered with its brand sheet. It is deleted when
// the application object goes away, since a widget must not outlive it.
template <class Root, class Create>
Root* Instance(QWidget* parent, const QString& sheet, Create create)
{
    static QPointer<Root> widget;
    static bool created = false;
    if (!created) {
        created = true;
        widget = create(parent);
        StyleController::Register(widget, sheet);
        qAddPostRoutine([] { delete widget.data(); });
    }
    return widget;
}

} // namespace StandIn
