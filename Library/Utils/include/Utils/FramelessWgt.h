#pragma once

#include <QWidget>

#include "Utils/UtilsExport.h"

// A top-level window without a system frame: it moves when dragged on an empty
// spot and resizes from its edges.
class UTILS_EXPORT FramelessWgt : public QWidget {
    Q_OBJECT

public:
    explicit FramelessWgt(QWidget* parent = nullptr);
    ~FramelessWgt() override;

    // Shows a hidden or minimised window and brings it to the front.
    void ActivateWindow();

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Qt::Edges EdgesAt(const QPoint& pos) const;
};
