#pragma once
// A picture turning about its centre while the widget is shown (5 degrees
// a paint); hidden, it stops and later resumes from its angle.
#include <QPixmap>
#include <QWidget>

class QTimer;

class SpinPictureWidget : public QWidget {
    Q_OBJECT

public:
    explicit SpinPictureWidget(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& picture);

    int currentAngle() const { return angle; }
    bool isTurning() const;

signals:
    void sglShow();
    void sglHide();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap;
    int angle = 0;
    QTimer* timer = nullptr;
};
