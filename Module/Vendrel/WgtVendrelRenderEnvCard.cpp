#include "WgtVendrelRenderEnvCard.h"

#include "ui_WgtVendrelRenderEnvCard.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "TaskEditor/WgtVendrelRenderEnvEditor.h"

namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The default banner in the top-left corner of the background; the name
// row's left margin, and the room left beside the banner.
const QRect kBanner(0, 0, 40, 40);
constexpr int kNameLeft = 18;
constexpr int kBesideBanner = 2;

} // namespace

WgtVendrelRenderEnvCard::WgtVendrelRenderEnvCard(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelRenderEnvCard)
{
    ui->setupUi(this);
    // The service names the software: text only (the name label is plain by itself).
    ui->labAppVer->setTextFormat(Qt::PlainText);
    setFixedSize(260, 230);
    auto* shadow = new QGraphicsDropShadowEffect(ui->wgtBackground);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::lightGray);
    shadow->setBlurRadius(10);
    ui->wgtBackground->setGraphicsEffect(shadow);
    ui->wgtBackground->installEventFilter(this);
    ui->btnSetDefault->hide();
    connect(ui->btnDel, &QToolButton::clicked, this, &WgtVendrelRenderEnvCard::SlotDelete);
    connect(ui->btnSetDefault, &QToolButton::clicked, this, &WgtVendrelRenderEnvCard::SlotSetDefault);
    connect(ui->btnEdit, &QToolButton::clicked, this, &WgtVendrelRenderEnvCard::SlotEdit);
}

WgtVendrelRenderEnvCard::~WgtVendrelRenderEnvCard()
{
    delete ui;
}

void WgtVendrelRenderEnvCard::SetData(const bs::FindRenderConfigResp_RenderEnv& record)
{
    env = record;
    Session* session = Session::Instance();
    // The banner covers the corner: the name starts beside it.
    const QMargins margins = ui->horizontalLayout_useful->contentsMargins();
    ui->horizontalLayout_useful->setContentsMargins(env.is_default() ? kBanner.width() + kBesideBanner : kNameLeft,
                                                    margins.top(), margins.right(), margins.bottom());
    ShowName();
    ui->labAppVer->setText(Text(session->GetSoftware(static_cast<int>(env.app_id())).display_name()));
    ui->listWidget->clear();
    for (int versionId : env.plugin_version_id_list())
        ui->listWidget->addItem(session->GetPluginVersion(versionId).displayName);
}

// The customer's name can be longer than the card: cut with "…", whole in
// the tool tip, again on every resize (the hovered card's "make default"
// button takes part of the row).
void WgtVendrelRenderEnvCard::ShowName()
{
    ui->labName->SetFullText(Text(env.display_name()));
}

QVariantList WgtVendrelRenderEnvCard::PaintedPictureRects() const
{
    if (!env.is_default())
        return {};
    return {kBanner.translated(ui->wgtBackground->mapTo(this, QPoint()))};
}

bool WgtVendrelRenderEnvCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->wgtBackground && event->type() == QEvent::Paint) {
        // The sheet's background is painted before the paint event: this
        // draws over it.
        QPainter painter(ui->wgtBackground);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovered) {
            QPainterPath path;
            path.addRoundedRect(ui->wgtBackground->rect(), 8, 8, Qt::AbsoluteSize);
            painter.fillPath(path, QColor(236, 255, 241, 128));
        }
        if (env.is_default())
            painter.drawPixmap(kBanner.topLeft(), QPixmap(":/Image/Vendrel/DefaultBanner.png").scaled(kBanner.size()));
    }
    return QWidget::eventFilter(watched, event);
}

void WgtVendrelRenderEnvCard::enterEvent(QEvent* event)
{
    hovered = true;
    ui->wgtBackground->update();
    if (!env.is_default())
        ui->btnSetDefault->show();
    QWidget::enterEvent(event);
}

void WgtVendrelRenderEnvCard::leaveEvent(QEvent* event)
{
    hovered = false;
    ui->wgtBackground->update();
    ui->btnSetDefault->hide();
    QWidget::leaveEvent(event);
}

void WgtVendrelRenderEnvCard::SlotDelete()
{
    Controller* controller = Controller::Instance();
    if (!controller->ShowQuestion(QStringLiteral("删除渲染环境"), QStringLiteral("删除后不可恢复，确定要删除吗？"),
                                  QStringLiteral("确定")))
        return;
    // Off the GUI thread; a success rebuilds the page (this card with it)
    // through the session's signal, so the completion touches no card.
    const int id = env.id();
    controller->RunWithWait<bs::DeleteRenderEnvResp>(
        [id] { return Session::Instance()->DeleteRenderEnv(id); },
        [](bs::DeleteRenderEnvResp* reply) {
            if (!reply->basic().ok())
                Controller::Instance()->ShowError(QStringLiteral("删除渲染环境失败"), Text(reply->basic().msg()));
        });
}

void WgtVendrelRenderEnvCard::SlotSetDefault()
{
    bs::CreateRenderEnvReq_RenderEnv request;
    request.set_display_name(env.display_name());
    request.set_app_type(env.app_type());
    request.set_app_id(static_cast<int>(env.app_id()));
    *request.mutable_plugin_version_id_list() = env.plugin_version_id_list();
    request.set_render_output_dir(env.render_output_dir());
    request.set_is_default(true);
    const int id = env.id();
    Controller::Instance()->RunWithWait<bs::UpdateRenderEnvResp>(
        [id, request] { return Session::Instance()->UpdateRenderEnv(id, request); },
        [](bs::UpdateRenderEnvResp* reply) {
            if (!reply->basic().ok())
                Controller::Instance()->ShowError(QStringLiteral("设置渲染环境为默认失败"), Text(reply->basic().msg()));
        });
}

void WgtVendrelRenderEnvCard::SlotEdit()
{
    // The editor may rebuild the page (this card with it) while it runs:
    // nothing of the card is touched after it.
    const bs::FindRenderConfigResp_RenderEnv record = env;
    WgtVendrelRenderEnvEditor editor(&record, -1);
    editor.exec();
}
