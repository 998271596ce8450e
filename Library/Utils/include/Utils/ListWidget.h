#pragma once

#include <QListWidget>

#include "Utils/UtilsExport.h"

// A list widget with the kit's scrolling and look.
class UTILS_EXPORT ListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit ListWidget(QWidget* parent = nullptr);
    ~ListWidget() override;
};
