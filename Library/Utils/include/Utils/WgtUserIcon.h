#pragma once

#include <QImage>
#include <QWidget>

#include "Utils/UtilsExport.h"

// A round avatar. Assign `image`, then call update(); a null image draws a
// neutral placeholder.
class UTILS_EXPORT WgtUserIcon : public QWidget
{
    Q_OBJECT

public:
    explicit WgtUserIcon(QWidget* parent = nullptr);
    ~WgtUserIcon() override;

    QImage image;

signals:
    void SglEnter();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
};
