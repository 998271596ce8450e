#pragma once

#include <QColor>
#include <QWidget>

#include "Utils/UtilsExport.h"

// A ring that fills clockwise with the percentage in its middle.
class UTILS_EXPORT RoundProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)

public:
    explicit RoundProgressBar(QWidget* parent = nullptr);
    ~RoundProgressBar() override;

    // Clamped to 0..100.
    void SetProgress(float percent);
    float Progress() const;
    QColor Color() const;
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float progress = 0;
    QColor color = QColor(0x00, 0x92, 0x84);
};
