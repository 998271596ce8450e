#include "Widgets/elided_text.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>

namespace elided {
namespace {

template <class Widget>
void apply(Widget* widget, const QString& text, int width)
{
    // The widget's own font, with its style sheet applied, is the one it paints with.
    widget->ensurePolished();
    const QString shown = widget->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width));
    widget->setText(shown);
    widget->setToolTip(shown == text ? QString() : text);
}

} // namespace

void setText(QLabel* label, const QString& text, int width)
{
    apply(label, text, width);
}

void setText(QAbstractButton* button, const QString& text, int width)
{
    apply(button, text, width);
}

} // namespace elided
