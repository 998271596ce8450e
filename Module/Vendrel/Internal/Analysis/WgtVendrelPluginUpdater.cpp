#include "Analysis/WgtVendrelPluginUpdater.h"

#include "ui_WgtVendrelPluginUpdater.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <TaskPool.h>

#include <glog/logging.h>

#include <mutex>
#include <semaphore>

#include "Analysis/PluginManager.h"
#include "Common/ModuleLife.h"
#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"

struct WgtVendrelPluginUpdater::Shared {
    // Held from the start of a check to its end; taken on one thread and
    // given back on another, so a semaphore.
    std::binary_semaphore guard{1};
    std::mutex mutex;
    WgtVendrelPluginUpdater* updater = nullptr;

    // Runs `emitter` with the dialog unless there is none; the dialog cannot
    // go meanwhile. False when there was none.
    template <class F>
    bool Emit(F emitter)
    {
        std::lock_guard lock(mutex);
        if (updater)
            emitter(updater);
        return updater != nullptr;
    }
};

// One for the process: the silent loop starts with the module, the dialog
// only when it first has something to show.
std::shared_ptr<WgtVendrelPluginUpdater::Shared> WgtVendrelPluginUpdater::SharedState()
{
    static const std::shared_ptr<Shared> state = std::make_shared<Shared>();
    return state;
}

WgtVendrelPluginUpdater* WgtVendrelPluginUpdater::Instance()
{
    // On the heap as a child of the module widget: a widget left to static
    // destruction would outlive the application object.
    static const QPointer<WgtVendrelPluginUpdater> instance = new WgtVendrelPluginUpdater();
    return instance.data();
}

WgtVendrelPluginUpdater::WgtVendrelPluginUpdater()
    : Dialog(Controller::Instance()->GetWidget(), true)
    , shared(SharedState())
{
    qRegisterMetaType<ScriptUpdateResult>("std::expected<QString,QString>");
    hide();
    connect(this, &WgtVendrelPluginUpdater::SglSpeed, this, &WgtVendrelPluginUpdater::ShowSpeed);
    connect(this, &WgtVendrelPluginUpdater::SglResult, this, &WgtVendrelPluginUpdater::ShowResult);
    std::lock_guard lock(shared->mutex);
    shared->updater = this;
}

WgtVendrelPluginUpdater::~WgtVendrelPluginUpdater()
{
    {
        std::lock_guard lock(shared->mutex);
        shared->updater = nullptr;
    }
    delete ui;
}

void WgtVendrelPluginUpdater::EnsureForm()
{
    // The form, polished under the module's sheet with its pictures, waits
    // until the dialog first has something to show.
    if (ui)
        return;
    ui = new Ui::WgtVendrelPluginUpdater;
    ui->setupUi(this);
    ui->progressBar->setValue(0);
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
}

void WgtVendrelPluginUpdater::ShowSpeed(const QString& stage, const Sync::Speed::Type& speed)
{
    EnsureForm();
    ui->labTitle->setText(stage + QStringLiteral(" (%1%)").arg(speed->percent));
    ui->progressBar->setValue(speed->percent);
    ui->labFileProgress->setText(QString::fromStdString(speed->progressText));
    ui->labNetSpeed->setText(QString::fromStdString(speed->speedText));
}

void WgtVendrelPluginUpdater::ShowResult(const ScriptUpdateResult& result)
{
    EnsureForm();
    ui->labTitle->setText(result ? QStringLiteral("插件更新成功") : QStringLiteral("插件更新失败"));
    ui->labMsg->setText(result ? *result : result.error());
    ui->stackedWidget->setCurrentIndex(1);
    show();
}

void WgtVendrelPluginUpdater::Exec()
{
    // The guard is waited for off the GUI thread, behind the wait box.
    const std::shared_ptr<Shared> state = shared;
    const QPointer<WgtVendrelPluginUpdater> self(this);
    Controller::Instance()->RunWithWait<ScriptUpdate::UpdateList>(
        [state] {
            state->guard.acquire();
            return ScriptUpdate::GetUpdateList();
        },
        [state, self](ScriptUpdate::UpdateList* list) {
            if (list->empty() || !self) {
                if (list->empty())
                    Controller::Instance()->ShowError(QStringLiteral("插件更新"),
                                                      QStringLiteral("当前插件处于最新版本，没有可用更新。"));
                state->guard.release();
                return;
            }
            self->RunUpdate(*list);
        });
}

void WgtVendrelPluginUpdater::RunUpdate(const ScriptUpdate::UpdateList& list)
{
    EnsureForm();
    ui->labTitle->setText(QStringLiteral("更新中"));
    ui->progressBar->setValue(0);
    ui->labFileProgress->setText(QString());
    ui->labNetSpeed->setText(QString());
    ui->stackedWidget->setCurrentIndex(0);
    const std::shared_ptr<Shared> state = shared;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), [state, list] {
        const auto result = ScriptUpdate::Update(list, [state](const QString& stage, const Sync::Speed::Type& speed) {
            state->Emit([&](WgtVendrelPluginUpdater* updater) { emit updater->SglSpeed(stage, speed); });
        });
        state->Emit([&](WgtVendrelPluginUpdater* updater) { emit updater->SglResult(result); });
        state->guard.release();
    });
    exec();
}

void WgtVendrelPluginUpdater::StartSilentUpdate()
{
    const std::shared_ptr<Shared> state = SharedState();
    TaskPool::Global().Push([state] { SilentLoop(state); });
}

void WgtVendrelPluginUpdater::SilentLoop(const std::shared_ptr<Shared>& shared)
{
    // Never touches the dialog itself: failures go through the shared state,
    // which forgets the dialog when it is destroyed. Ends when the pool stops.
    TaskPool& pool = TaskPool::Global();
    const auto stopping = [&pool] { return pool.IsStopping(); };
    while (pool.WaitFor(VendrelTiming::Get().pluginUpdateDelay)) {
        shared->guard.acquire();
        LOG(INFO) << "开始检查插件更新";
        const ScriptUpdate::UpdateList list = ScriptUpdate::GetUpdateList(stopping);
        if (!list.empty() && !stopping()) {
            const auto result = ScriptUpdate::Update(list, [](const QString&, const Sync::Speed::Type&) {});
            if (result) {
                LOG(INFO) << "插件更新成功 执行修复";
                PluginManager::Instance()->InstallPlugin();
            } else if (!shared->Emit([&](WgtVendrelPluginUpdater* updater) { emit updater->SglResult(result); })) {
                // No dialog yet: it is made on the GUI thread to show the failure.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [result] {
                        if (ModuleLife::Ended())
                            return;
                        if (WgtVendrelPluginUpdater* updater = Instance())
                            updater->ShowResult(result);
                    },
                    Qt::QueuedConnection);
            }
        }
        shared->guard.release();
        if (!pool.WaitFor(VendrelTiming::Get().pluginUpdateInterval))
            return;
    }
}
