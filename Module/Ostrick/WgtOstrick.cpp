#include "WgtOstrick.h"

#include <glog/logging.h>

#include <QCoreApplication>
#include <QPointer>
#include <QResource>

#include <StyleController.h>

#include "Common/controller.h"
#include "Common/task_queue.h"
#include "Pages/login_widget.h"
#include "Widgets/main_page_widget.h"
#include "application/application.h"

WgtOstrick* WgtOstrick::Instance(QWidget* parent)
{
    // On the heap and deleted before the application object: a widget left
    // to static destruction would outlive it.
    static QPointer<WgtOstrick> widget = [parent] {
        auto* created = new WgtOstrick(parent);
        qAddPostRoutine([] { delete WgtOstrick::Instance(nullptr); });
        return created;
    }();
    return widget.data();
}

WgtOstrick::WgtOstrick(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WgtOstrick"));
    if (!QResource::registerResource(QCoreApplication::applicationDirPath() + QStringLiteral("/osk_gif.rcc")))
        LOG(WARNING) << "注册gif文件失败";
    Controller::instance()->root = this;
    // The four transfer queues start with the module, so their workers are
    // waiting before the first transfer arrives.
    downloadQueue();
    StyleController::Register(this, QStringLiteral(":/StyleSheet/Ostrick.qss"));

    auto* login = new WgtOstrickLogin(this);
    addWidget(login);
    auto* mainPage = new MainPageWidget(this);
    addWidget(mainPage);
    setCurrentIndex(0);

    new Application(login, mainPage);

    connect(Controller::instance(), &Controller::SglLoginSucceed, this, [this] { setCurrentIndex(1); });
    connect(Controller::instance(), &Controller::SglLogout, this, [this] { setCurrentIndex(0); });
}
