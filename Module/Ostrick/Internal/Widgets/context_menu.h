#pragma once
// The frameless, skinned menu of the task rows and the settings page, whose
// entries are flat push buttons. Pages build one on the stack, add entries
// with addButtonAction and run it with run(), which tests answer through a
// picker instead of a modal loop.
#include <functional>

#include <QMenu>

class QWidgetAction;

class ContextMenu : public QMenu {
public:
    explicit ContextMenu(QWidget* parent = nullptr);

    // An entry `text`: its click runs the action's handlers and closes `menu`.
    static QWidgetAction* addButtonAction(QWidget* menu, const QString& text);

    // Test seam: given the entry texts, answers the one to pick (empty: none).
    using Picker = std::function<QString(const QStringList& entries)>;
    static void setPicker(Picker picker);

    // Runs the menu at global `pos`; the picked entry's action, or null.
    QAction* run(const QPoint& pos);

    // The texts of the button entries, in order.
    QStringList entryTexts() const;
    // Clicks the entry `text`; false when there is none.
    bool clickEntry(const QString& text);

private:
    QAction* entry(const QString& text) const;
};
