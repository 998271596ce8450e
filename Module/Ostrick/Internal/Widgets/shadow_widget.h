#pragma once
// Plain frames that paint only a six-pixel soft shadow ring around their
// content; a top-level subclass sets the frameless and translucent flags and
// keeps its content inside a 6-pixel margin.
#include <QDialog>
#include <QWidget>

class ShadowWidget : public QWidget {
public:
    explicit ShadowWidget(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class ShadowDialog : public QDialog {
public:
    explicit ShadowDialog(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Ring `ring` of the shadow of a frame of `size`.
QRect shadowFrameRing(const QSize& size, int ring);
