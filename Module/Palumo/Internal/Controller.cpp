#include "Controller.h"

#include <QCoreApplication>

#include <Utils/TransportFailure.h>

#include "InternalUserFile.h"

Controller* Controller::Instance()
{
    // Never destroyed: the sync thread may still signal during exit.
    static Controller* instance = new Controller();
    return instance;
}

Controller::Controller()
{
    // Receivers count on the hub living on the GUI thread, whoever asks first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    qRegisterMetaType<std::shared_ptr<pb::UserInfo>>("std::shared_ptr<pb::UserInfo>");
    qRegisterMetaType<QList<std::shared_ptr<pb::TaskInfo>>>("QList<std::shared_ptr<pb::TaskInfo>>");
    region = 0;
    if (const auto fileRegion = InternalUserFile::Read(InternalUserFile::Path())) {
        internalUser = true;
        region = *fileRegion;
    }
}

void Controller::SetRegion(int value)
{
    if (value == region)
        return;
    region = value;
    emit SglRegionChanged();
}

void Controller::ShowError(const QString& title, const QString& text)
{
    // A transport failure reaches the user as a sentence, its raw text the log.
    MessageBox::ShowError(mainWidget.data(), title,
                          ReadableFailure(text, QString::fromUtf8(kServiceRequestFailed), "Controller::ShowError"));
}

bool Controller::ShowQuestion(const QString& title, const QString& text, const QString& button)
{
    return MessageBox::ShowQuestion(mainWidget.data(), title, text, button);
}

void Controller::ShowWait(const std::function<void()>& work)
{
    MessageBox::ShowWait(mainWidget.data(), work);
}
