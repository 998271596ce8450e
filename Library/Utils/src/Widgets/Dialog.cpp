/*
 * Gives dialogs a frameless, translucent, modal window that the user drags with the left button
 * anywhere a child widget has not taken the press. Only a resizable dialog gets a size grip.
 */
#include "Utils/Dialog.h"

#include <QMouseEvent>

#include "Utils/ScreenFit.h"

Dialog::Dialog(QWidget* parent, bool resizable)
    : QDialog(parent)
    , resizable(resizable)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground);
    setModal(true);
    setSizeGripEnabled(resizable);
    // Forms larger than a small screen would hide their buttons below its edge.
    ScreenFit::KeepOnScreen(this);
}

Dialog::~Dialog() = default;

bool Dialog::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            dragging = true;
            // The offset from the window's corner stays fixed during a drag. Pressed at (500, 300)
            // with the corner at (400, 250), it is (100, 50), so a move to (520, 310) puts the
            // corner at (420, 260).
            dragOffset = mouse->globalPos() - frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragging && (mouse->buttons() & Qt::LeftButton)) {
            move(mouse->globalPos() - dragOffset);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        dragging = false;
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event)
{
    return QDialog::eventFilter(watched, event);
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
}
