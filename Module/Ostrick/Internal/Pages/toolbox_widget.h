#pragma once
// The toolbox page: six 3ds Max tools, one description page each, and the
// switch that turns the toolbox on or off for the 3ds Max side (stored as
// "max_3d_factory_closed"). The switch and the rule are brought up to date
// at every show.
#include <memory>

#include <QWidget>

namespace Ui {
class ToolboxWidget;
}

class ToolboxWidget : public QWidget {
    Q_OBJECT

public:
    explicit ToolboxWidget(QWidget* parent = nullptr);
    ~ToolboxWidget() override;

public slots:
    void slotBtnOpen();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSwitch();

    std::unique_ptr<Ui::ToolboxWidget> ui;
    bool opened = false;
};
