/*
 * Keeps the view settings in atomics, so threads can read them without a lock. The constructor
 * loads two of them from the settings store; their setters swap the atomic, save the new value and
 * then emit the matching signal, and do nothing more when the value is unchanged. The real-consume
 * flag is not saved and starts as false in each run. Message boxes take the tracked widget as
 * their parent.
 */
#include "Controller/Controller.h"

#include <QCoreApplication>

#include <Utils/MessageBox.h>
#include <Utils/Settings.h>
#include <Utils/TransportFailure.h>

#include "Common/ModuleTables.h"

namespace {

const char kAppTypeKey[] = "AppType";
const char kTaskOrderByKey[] = "TaskOrderBy";

// A stored integer; `absent` when never written, 0 when not a number.
int ReadInteger(const QString& key, int absent)
{
    const QString text = Settings::Instance()->Get(Controller::ModuleKey(), key);
    if (text.isEmpty())
        return absent;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

Controller* Controller::Instance()
{
    // Never destroyed: threads of the module may still signal at exit.
    static Controller* instance = new Controller();
    return instance;
}

QString Controller::ModuleKey()
{
    return QStringLiteral("Vendrel");
}

Controller::Controller()
{
    // Receivers count on the hub living on the GUI thread, whoever asks first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    // Queued connections copy their arguments into an event and need these types registered, under
    // the names the signals use; without that Qt drops the call with a warning.
    qRegisterMetaType<bs::SyncAssetResp_BasicAsset_UserInfo>("bs::SyncAssetResp_BasicAsset_UserInfo");
    qRegisterMetaType<QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>>(
        "QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>");
    // -1 means that no type was stored yet, the same value AppTypeOfSuffix returns when nothing
    // matches.
    appType = ReadInteger(kAppTypeKey, -1);
    taskOrderBy = ReadInteger(kTaskOrderByKey, 0);
    showRealConsume = false;
}

int Controller::GetAppType() const
{
    return appType;
}

void Controller::SetAppType(int value)
{
    // exchange hands back the old value in the same atomic step, so of two threads setting the
    // same new value only one saves and signals. With 1 held, setting 2 gets 1 back and goes on;
    // setting 2 again gets 2 back and stops.
    if (appType.exchange(value) == value)
        return;
    Settings::Instance()->Set(ModuleKey(), kAppTypeKey, QString::number(value));
    emit SglAppTypeChanged();
}

int Controller::GetTaskOrderBy() const
{
    return taskOrderBy;
}

void Controller::SetTaskOrderBy(int order)
{
    if (taskOrderBy.exchange(order) == order)
        return;
    Settings::Instance()->Set(ModuleKey(), kTaskOrderByKey, QString::number(order));
    emit SglTaskOrderByChanged();
}

bool Controller::GetShowRealConsume() const
{
    return showRealConsume;
}

void Controller::SetShowRealConsume(bool show)
{
    if (showRealConsume.exchange(show) == show)
        return;
    emit SglShowRealConsumeChanged();
}

void Controller::SetWidget(QWidget* value)
{
    // The QPointer turns null when the widget is destroyed, so a later box gets a null parent, not
    // a dangling one.
    widget = value;
}

QWidget* Controller::GetWidget() const
{
    return widget.data();
}

void Controller::ShowError(const QString& title, const QString& text)
{
    // A transport failure reaches the user as a sentence, its raw text the log.
    MessageBox::ShowError(widget.data(), title,
                          ReadableFailure(text, QString::fromUtf8(kServiceRequestFailed), "Controller::ShowError"));
}

bool Controller::ShowQuestion(const QString& title, const QString& text, const QString& button)
{
    return MessageBox::ShowQuestion(widget.data(), title, text, button);
}

void Controller::ShowWait(const std::function<void()>& job)
{
    MessageBox::ShowWait(widget.data(), job);
}

int Controller::AppTypeOfSuffix(const QString& suffix)
{
    // The first match in table order wins.
    for (auto it = AppTypeSuffixes.cbegin(); it != AppTypeSuffixes.cend(); ++it) {
        if (it.value().contains(suffix, Qt::CaseSensitive))
            return it.key();
    }
    return -1;
}

QStringList Controller::AllSceneSuffixes()
{
    QStringList all;
    for (const auto& suffixes : AppTypeSuffixes)
        all += suffixes;
    return all;
}
