#pragma once
// The render environment page of the main page: the customer's environments
// of the current app type as cards, and a tile that adds one. Rebuilt whole
// whenever the session's list or the app type changes.
#include <QWidget>

namespace Ui {
class WgtVendrelRenderEnv;
}

class WgtVendrelRenderEnv : public QWidget {
    Q_OBJECT

public:
    explicit WgtVendrelRenderEnv(QWidget* parent = nullptr);
    ~WgtVendrelRenderEnv() override;

public slots:
    void SlotUpdateForm();

private:
    void Clear();
    void AddTile();

    Ui::WgtVendrelRenderEnv* ui;
};
