#pragma once

#include <QPixmap>
#include <QWidget>

#include "Utils/UtilsExport.h"

class QTimer;

// A picture turning round, with an optional caption in its middle. It turns
// only while visible.
class UTILS_EXPORT RotateAnimation : public QWidget
{
    Q_OBJECT

public:
    explicit RotateAnimation(QWidget* parent = nullptr);
    ~RotateAnimation() override;

    void SetImage(const QString& path);
    void SetText(const QString& text);
    QString Text() const;
    int Angle() const;
    bool IsTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer = nullptr;
    QPixmap pixmap;
    QString text;
    int angle = 0;
};
