/*
 * Centres the cell's text and shows markup in it literally.
 */
#include "WgtVendrelTaskSlave.h"

WgtVendrelTaskSlave::Label::Label(QWidget* parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
}
