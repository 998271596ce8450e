/*
 * Takes an address from the customer and sends the task results to it from a pool thread. start()
 * stores the ids and blocks in exec(); slotSend() checks and remembers the address, then hands
 * copies of the data to the job. The job posts its result back to the GUI thread, where success
 * closes the dialog and failure leaves it open for another try.
 */
#include "Widgets/email_send_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "Common/constants.h"
#include "Common/ostrick_timing.h"
#include "Common/thread_pool.h"
#include "Logic/functions.h"
#include "Logic/settings.h"
#include "Session/sessionRe.h"
#include "Widgets/message_dialog.h"
#include "Widgets/theme.h"
#include "ui_email_send_dialog.h"

namespace {

const QString kEmailKey = QStringLiteral("rememberEmail");

} // namespace

EmailSendDialog::EmailSendDialog()
    : Dialog(Functions::rootWidget(), false)
    , ui(std::make_unique<Ui::EmailSendDialog>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("email_send_dialog"));
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnSend, &QToolButton::clicked, this, &EmailSendDialog::slotSend);
    ui->labErrMsg->hide();
    ui->lineEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // Loads the stored address into the shared variable from which start() fills the field.
    constants::rememberedEmail = LocalSettings::instance()->value(kEmailKey);
}

EmailSendDialog::~EmailSendDialog() = default;

void EmailSendDialog::start(const QStringList& ids)
{
    taskIds = ids;
    ui->lineEdit->setText(constants::rememberedEmail);
    if (QWidget* root = Functions::rootWidget())
        setGeometry(root->geometry());
    exec();
}

void EmailSendDialog::slotSend()
{
    const QString address = ui->lineEdit->text();
    // Only a rough check: "abc" is refused, while "a@" goes through to the service.
    if (address.isEmpty() || !address.contains(QLatin1Char('@'))) {
        showAddressError();
        return;
    }
    // Remembered before the sending, so the address is kept even when that fails.
    constants::rememberedEmail = address;
    LocalSettings::instance()->setValue(kEmailKey, address);

    // The job works on its own copies; the result is shown only while this
    // dialog still exists (the guard is read on the GUI thread alone).
    const QStringList ids = taskIds;
    QPointer<EmailSendDialog> guard(this);
    ThreadPool::Pool::instance()->run([address, ids, guard] {
        QString error;
        const bool sent = SessionRe::instance()->sendResultURLToMail(address, ids, &error);
        // The application object lives in the GUI thread, so the queued call runs there, where
        // message boxes and the dialog may be touched.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, sent, error] {
                if (!guard)
                    return;
                if (!sent) {
                    MessageDialog::showError(QStringLiteral("发送失败"), error);
                    return;
                }
                MessageDialog::showInfo(QStringLiteral("发送成功"),
                                        QStringLiteral("已设置将任务结果发送到 %1").arg(constants::rememberedEmail));
                // Read again because the dialog may have gone while the message was up. reject()
                // is the way out after success too; start() ignores the result of exec().
                if (guard)
                    guard->reject();
            },
            Qt::QueuedConnection);
    });
}

void EmailSendDialog::showAddressError()
{
    ui->labErrMsg->setText(QStringLiteral("发送失败，请检查邮箱是否正确。"));
    ui->labErrMsg->show();
    const int span = static_cast<int>(OstrickTiming::Get().emailErrorShow.count());
    // With this as context, the timer's call is dropped if the dialog is destroyed first.
    QTimer::singleShot(span, this, [this] { ui->labErrMsg->hide(); });
}
