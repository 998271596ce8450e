#pragma once
// The centred plain-text label of a task table cell, transparent for the
// mouse so that clicks reach the row. `Cell` is the table's cell interface.
#include <QLabel>

template <class Cell>
class CentredLabel : public QLabel, public Cell {
public:
    CentredLabel()
    {
        setAlignment(Qt::AlignCenter);
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};
