#pragma once

#include <QDialog>
#include <QPoint>

#include "Utils/UtilsExport.h"

// A frameless dialog. It keeps QDialog's exec/accept/reject/result and adds
// no layout or children: subclasses lay out their own forms. Pressing on an
// empty spot drags it. With `resizable` false it keeps the size its form gives.
class UTILS_EXPORT Dialog : public QDialog {
    Q_OBJECT

public:
    Dialog(QWidget* parent, bool resizable);
    ~Dialog() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool resizable = false;
    bool dragging = false;
    QPoint dragOffset;
};
