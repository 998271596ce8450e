/*
 * Places an icon at the left inside a line edit and passes on each text change, typed or set from
 * code, as SglTextChanged.
 */
#include "Utils/QueryLineEdit.h"

#include <QLabel>

QueryLineEdit::QueryLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    labIcon = new QLabel(this);
    labIcon->setObjectName("labIcon");
    labIcon->setFixedSize(16, 16);
    labIcon->setScaledContents(true);
    // Clicks on the icon reach the edit beneath and set the focus there.
    labIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextMargins(30, 0, 8, 0);
    setClearButtonEnabled(false);
    connect(this, &QLineEdit::textChanged, this, [this] { emit SglTextChanged(); });
}

QueryLineEdit::~QueryLineEdit() = default;

void QueryLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    labIcon->move(10, (height() - labIcon->height()) / 2);
}
