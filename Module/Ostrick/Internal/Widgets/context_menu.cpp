/*
 * Builds menus from push buttons wrapped in widget actions and finds, clicks and returns entries
 * by their text. A button's click triggers its action, so a mouse click, clickEntry() and a
 * picker's answer all take the same path through the handlers. run() shows the menu only when no
 * picker is set.
 */
#include "Widgets/context_menu.h"

#include <QPushButton>
#include <QWidgetAction>

#include "Widgets/theme.h"

namespace {

ContextMenu::Picker& picker()
{
    static ContextMenu::Picker held;
    return held;
}

// Null for an action that is not a widget action or whose widget is not a push button; callers
// skip those.
QPushButton* entryButton(QAction* action)
{
    auto* widgetAction = qobject_cast<QWidgetAction*>(action);
    return widgetAction ? qobject_cast<QPushButton*>(widgetAction->defaultWidget()) : nullptr;
}

} // namespace

ContextMenu::ContextMenu(QWidget* parent)
    : QMenu(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    theme::applySkin(this, QStringLiteral("context_menu"));
}

QWidgetAction* ContextMenu::addButtonAction(QWidget* menu, const QString& text)
{
    auto* action = new QWidgetAction(menu);
    // The action belongs to menu and takes over the button in setDefaultWidget(), so both go with
    // the menu.
    auto* button = new QPushButton(text, menu);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::triggered);
    // Connected before the caller can add handlers, so close() runs ahead of them.
    QObject::connect(action, &QAction::triggered, menu, &QWidget::close);
    action->setDefaultWidget(button);
    menu->addAction(action);
    return action;
}

void ContextMenu::setPicker(Picker answer)
{
    picker() = std::move(answer);
}

QStringList ContextMenu::entryTexts() const
{
    QStringList texts;
    for (QAction* action : actions()) {
        if (QPushButton* button = entryButton(action))
            texts << button->text();
    }
    return texts;
}

QAction* ContextMenu::entry(const QString& text) const
{
    // The match is exact, and of two entries with the same text the first is found.
    for (QAction* action : actions()) {
        QPushButton* button = entryButton(action);
        if (button && button->text() == text)
            return action;
    }
    return nullptr;
}

bool ContextMenu::clickEntry(const QString& text)
{
    QAction* action = entry(text);
    if (action)
        entryButton(action)->click();
    return action != nullptr;
}

QAction* ContextMenu::run(const QPoint& pos)
{
    if (!picker())
        return exec(pos);
    // An answer that matches no entry yields null, and nothing is clicked.
    QAction* action = entry(picker()(entryTexts()));
    if (action)
        entryButton(action)->click();
    return action;
}
