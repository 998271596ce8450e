#pragma once
// One rented node on the node list: title, region, configuration, status
// pill, start time, address and masked password with copy buttons,
// consumption, a tick for the batch remote desktop, and the actions "登录",
// "制作镜像" and "销毁". The list refills the same card with other nodes.
#include <QString>
#include <QWidget>

#include <memory>

#include "struct.pb.h"

namespace Ui {
class WgtPalumoNodeCard;
}

class WgtPalumoNodeCard : public QWidget {
    Q_OBJECT

public:
    explicit WgtPalumoNodeCard(QWidget* parent);
    ~WgtPalumoNodeCard() override;

    // Shows `node`; an empty pointer changes nothing.
    void SetTask(std::shared_ptr<pb::TaskInfo> node);
    // Lets go of the node and empties the texts (the account signed out).
    void Clear();
    bool IsChecked() const;
    void SetChecked(bool checked);

signals:
    void SglCheckStateChanged();

public slots:
    void SlotBtnLogin();
    void SlotBtnDelete();
    void SlotBtnCreateImage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Copy(QWidget* button, const std::string& text);

    Ui::WgtPalumoNodeCard* ui;
    bool hovered = false;
    std::shared_ptr<pb::TaskInfo> task;
    QString statusColor;
    QString statusText;
};
