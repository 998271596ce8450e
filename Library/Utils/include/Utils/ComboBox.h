#pragma once

#include <QComboBox>

#include "Utils/UtilsExport.h"

// A combo box whose pop-up list takes the style sheets' item rules, and that
// ignores the mouse wheel unless it has focus.
class UTILS_EXPORT ComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ComboBox(QWidget* parent = nullptr);
    ~ComboBox() override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};
