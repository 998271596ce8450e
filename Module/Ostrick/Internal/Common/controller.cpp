#include "Common/controller.h"

Controller* Controller::instance()
{
    static Controller hub;
    return &hub;
}

void Controller::showError(const QString& title, const QString& text)
{
    MessageBox::ShowError(root, title, text);
}

void Controller::showWait(const std::function<void()>& work)
{
    MessageBox::ShowWait(root, work);
}

namespace ui {

void showWidgetAt(QWidget* widget, int x, int y)
{
    widget->move(x, y);
    widget->show();
}

} // namespace ui
