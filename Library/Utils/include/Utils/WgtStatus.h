#pragma once

#include <QWidget>

#include "Utils/UtilsExport.h"

class QLabel;

// A coloured dot and a state text; empty texts show nothing.
class UTILS_EXPORT WgtStatus : public QWidget {
    Q_OBJECT

public:
    explicit WgtStatus(QWidget* parent = nullptr);
    ~WgtStatus() override;

    // `color` is a colour name such as "#1FAF67".
    void Update(const QString& text, const QString& color);
    QString Text() const;
    QColor Color() const;

private:
    QLabel* labDot = nullptr;
    QLabel* labText = nullptr;
    QColor color;
};
