#pragma once
// A task's charged amount in a table row; with a discount, the amount before
// it struck through above the charged one and a "折" badge beside them.
#include <QWidget>

class WgtVendrelRealConsume : public QWidget {
    Q_OBJECT

public:
    explicit WgtVendrelRealConsume(QWidget* parent = nullptr);

    // Set by the page cells, followed by update().
    float real = 0;
    float original = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
