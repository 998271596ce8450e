#include "WgtZentiq.h"
#include "ui_WgtZentiq.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <StyleController.h>
#include <TaskPool.h>

#include "Internal/ModuleParent.h"
#include "WgtDownloader.h"

namespace {

QPointer<WgtZentiq> instance;

} // namespace

WgtZentiq::WgtZentiq(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtZentiq)
{
    ui->setupUi(this);
    Zentiq::SetModuleParent(this);
    StyleController::Register(this, QStringLiteral(":/StyleSheet/Zentiq.qss"));
}

WgtZentiq::~WgtZentiq()
{
    delete ui;
}

WgtZentiq* WgtZentiq::Instance(QWidget* parent)
{
    // A heap widget deleted with the application object: a function-local
    // static widget would outlive it and crash the exit.
    static const bool created = [parent] {
        instance = new WgtZentiq(parent);
        qAddPostRoutine(&WgtZentiq::Teardown);
        return true;
    }();
    Q_UNUSED(created);
    return instance;
}

void WgtZentiq::Teardown()
{
    // The download batches' pool ends while the application object still
    // exists: left to static destruction, a job could still reach Qt objects
    // after it.
    TaskPool::Global().Stop();
    delete instance.data();
}

void WgtZentiq::SlotInvokeMethod(int browserId, qint64 frameId, const QString& method, const QList<QVariant>& arguments)
{
    Q_UNUSED(browserId);
    Q_UNUSED(frameId);
    if (method != QLatin1String("download"))
        return;
    QStringList urls;
    urls.reserve(arguments.size());
    for (const QVariant& argument : arguments)
        urls << argument.toString();
    WgtDownloader::AskSaveFolder(urls);
}
