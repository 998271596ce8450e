#pragma once
// Has the service e-mail the result links of one or more tasks to an address
// the customer types; the address used last is remembered across dialogs and
// restarts (constants::rememberedEmail and the store's "rememberEmail").
#include <memory>

#include <QString>
#include <QStringList>

#include <Utils/Dialog.h>

namespace Ui {
class EmailSendDialog;
}

class EmailSendDialog : public Dialog {
    Q_OBJECT

public:
    EmailSendDialog();
    ~EmailSendDialog() override;

    // Keeps the ids, pre-fills the remembered address, covers the module
    // root widget and runs modally; returns when the dialog closes.
    void start(const QStringList& taskIds);
    // Shows "发送失败，请检查邮箱是否正确。" under the field for a while.
    void showAddressError();

public slots:
    // "发送": an address with "@" is remembered and sent to in the background.
    void slotSend();

private:
    std::unique_ptr<Ui::EmailSendDialog> ui;
    QStringList taskIds;
};
