#pragma once
// Submits a task of the service again as a new task, unchanged or with
// another render node type and/or another render configuration of the same
// software. A task page builds it on its stack, calls start() and drops it.
#include <memory>

#include <QList>
#include <QString>

#include <Utils/Dialog.h>

#include "Session/sessionRe.h"

namespace Ui {
class CloneTaskDialog;
}

class CloneTaskDialog : public Dialog {
    Q_OBJECT

public:
    explicit CloneTaskDialog(const QString& taskId);
    ~CloneTaskDialog() override;

    // Fetches the clone parameters behind the wait box, fills the form and
    // runs the dialog modally; returns when it closes. A failed fetch or an
    // unknown software shows an error and no dialog.
    void start();
    // "提交": checks the choice and sends the clone order.
    void submit();

private:
    void listPlugins(int configIndex);

    std::unique_ptr<Ui::CloneTaskDialog> ui;
    QString taskId;
    QList<SessionRe::RenderConfig> renderConfigs;
    QList<SessionRe::UsableNodeType> nodeTypes;
};
