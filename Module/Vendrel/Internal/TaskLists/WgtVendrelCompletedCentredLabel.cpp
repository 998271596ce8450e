/*
 * Centres plain text in a label that ignores the mouse.
 */
#include "WgtVendrelCompleted.h"

WgtVendrelCompleted::CentredLabel::CentredLabel()
{
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
