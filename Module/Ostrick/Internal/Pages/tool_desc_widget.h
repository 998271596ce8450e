#pragma once
// The description page of one toolbox tool: a title, the description and
// its looping demonstration, painted scaled onto the page.
#include <memory>

#include <QWidget>

class QMovie;

namespace Ui {
class ToolDescWidget;
}

class ToolDescWidget : public QWidget {
public:
    explicit ToolDescWidget(QWidget* parent = nullptr);
    ~ToolDescWidget() override;

    // Shows the text (plain or rich) and starts the animation at `animationPath`.
    void setData(const QString& text, const QString& animationPath);

    QMovie* animation() const { return movie; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::ToolDescWidget> ui;
    QMovie* movie = nullptr;
};
