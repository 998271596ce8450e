#pragma once
// One tab of the render environment page: its software type's name, drawn
// with a bar under it while selected; a left click selects it.
#include <QString>
#include <QWidget>

class TitleItem : public QWidget {
    Q_OBJECT

public:
    TitleItem(int index, QString text, QWidget* parent);

    int index = 0;
    QString text;
    bool selected = false;

signals:
    void sglSelect(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
