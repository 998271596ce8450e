// The dialog frame that the message box and the browser share: a background
// filling the dialog, and under it a title bar with the title on the left.
#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace TitledFrame {

struct Parts {
    QWidget* wgtBackground = nullptr;
    // The background's column: the title bar first, the caller's parts below.
    QVBoxLayout* column = nullptr;
    QWidget* wgtTitle = nullptr;
    // The title bar's row: the title and a stretch; buttons go after them.
    QHBoxLayout* titleRow = nullptr;
    QLabel* labTitle = nullptr;
};

// Builds the frame into `owner`, which must have no layout yet.
Parts Build(QWidget* owner, const QString& title = QString());

// The title bar's close button, added at the end of its row.
QToolButton* AddCloseButton(const Parts& parts);

} // namespace TitledFrame
