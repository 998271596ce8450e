#pragma once
// A notice sliding in at the bottom right of the screen, on top of other
// windows until the user closes it; it can be dragged and can switch such
// notices off for good (setting "Vendrel"/"Notify" = "false").
#include <QDialog>
#include <QPoint>

#include <optional>

namespace Ui {
class WgtVendrelNotify;
}
class QPropertyAnimation;

class WgtVendrelNotify : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int animationValue READ AnimationValue WRITE SetAnimationValue)

public:
    // Shows a new notice unless notices are switched off. GUI thread.
    static void Show(const QString& title, const QString& text);

    WgtVendrelNotify(const QString& title, const QString& text);
    ~WgtVendrelNotify() override;

    int AnimationValue() const;
    // 0: just beyond the right edge; 100: resting on the right edge.
    void SetAnimationValue(int value);

    // Where the pop-up of `size` stands at `value` on a screen whose
    // available area is `available`.
    static QPoint PositionAt(const QRect& available, const QSize& size, int value);

protected:
    bool event(QEvent* event) override;

private:
    void AskNotAgain();

    Ui::WgtVendrelNotify* ui;
    std::optional<QPoint> pressed;
    int animationValue = 0;
    QPropertyAnimation* animation;
};
