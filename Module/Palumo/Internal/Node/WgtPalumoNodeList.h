#pragma once
// The node list page: one card per node of the account in the order the
// session sends them, a title search, ticks that open every ticked running
// node at once ("一键远程"), and "创建机器". Cards are made when first needed
// and then only refilled; a tick belongs to its node, not to a row.
#include <QList>
#include <QSet>
#include <QWidget>

#include <memory>
#include <string>

#include "struct.pb.h"

namespace Ui {
class WgtPalumoNodeList;
}
class WgtPalumoNodeCard;

class WgtPalumoNodeList : public QWidget {
    Q_OBJECT

public:
    explicit WgtPalumoNodeList(QWidget* parent);
    ~WgtPalumoNodeList() override;

public slots:
    void SlotTaskChanged(QList<std::shared_ptr<pb::TaskInfo>> tasks);
    void SlotUpdateForm();

private:
    // Rows of the ticked visible cards, ascending.
    QList<int> GetCheckedRows() const;
    // Makes cards until there are `count` rows.
    void GrowPool(int count);
    WgtPalumoNodeCard* Card(int row) const;
    void CheckStateChanged(int row);
    void OpenChecked();
    // The account signed out or went offline: no card shows its nodes.
    void ClearAccount();

    Ui::WgtPalumoNodeList* ui;
    QList<std::shared_ptr<pb::TaskInfo>> tasks;
    // The ticked nodes by id.
    QSet<QString> ticked;
    // Set while the page itself sets the cards' ticks.
    bool refilling = false;
    bool tickChanged = false;
};
