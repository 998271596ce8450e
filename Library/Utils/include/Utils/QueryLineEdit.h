#pragma once

#include <QLineEdit>

#include "Utils/UtilsExport.h"

class QLabel;

// A search field with a magnifier icon.
class UTILS_EXPORT QueryLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit QueryLineEdit(QWidget* parent = nullptr);
    ~QueryLineEdit() override;

signals:
    // The text changed (typed or set).
    void SglTextChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* labIcon = nullptr;
};
