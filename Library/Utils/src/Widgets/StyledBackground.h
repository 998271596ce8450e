#pragma once

class QWidget;

// Fills `owner` (which must have no layout yet) with its "wgtBackground"
// child, the widget the style sheets give a background, border and radius.
QWidget* AddStyledBackground(QWidget* owner);
