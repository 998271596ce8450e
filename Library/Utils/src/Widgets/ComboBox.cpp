#include "Utils/ComboBox.h"

#include <QListView>
#include <QWheelEvent>

ComboBox::ComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // A plain list view lets the sheets style the pop-up's items.
    setView(new QListView(this));
    setFocusPolicy(Qt::StrongFocus);
}

ComboBox::~ComboBox() = default;

void ComboBox::wheelEvent(QWheelEvent* event)
{
    // Scrolling a page must not change a choice the mouse passes over.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
