#pragma once

#include <QListWidget>

#include "Utils/UtilsExport.h"

// A list widget with the kit's scrolling and look.
class UTILS_EXPORT ListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit ListWidget(QWidget* parent = nullptr);
    ~ListWidget() override;

    // A list of cards: wrapping left to right, re-flowing with the width, no
    // spacing, fixed places, no focus and no selection (cards have ticks of
    // their own).
    static void SetUpCardGrid(QListWidget* list);
};
