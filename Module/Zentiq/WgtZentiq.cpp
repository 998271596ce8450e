#include "WgtZentiq.h"
#include "ui_WgtZentiq.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <StyleController.h>

#include "Internal/ModuleParent.h"
#include "WgtDownloader.h"

WgtZentiq::WgtZentiq(QWidget* parent)
    : QWidget(parent),
      ui(new Ui::WgtZentiq)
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
    static QPointer<WgtZentiq> widget;
    static const bool created = [parent] {
        widget = new WgtZentiq(parent);
        qAddPostRoutine([] { delete static_cast<QWidget*>(widget.data()); });
        return true;
    }();
    Q_UNUSED(created);
    return widget;
}

void WgtZentiq::SlotInvokeMethod(int browserId, qint64 frameId, const QString& method,
                                 const QList<QVariant>& arguments)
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
