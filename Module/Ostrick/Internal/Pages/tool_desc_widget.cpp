#include "Pages/tool_desc_widget.h"

#include <QMovie>
#include <QPainter>
#include <QResizeEvent>

#include "Common/theme.h"
#include "Widgets/shown_movie.h"
#include "ui_tool_desc_widget.h"

ToolDescWidget::ToolDescWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ToolDescWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("tool_desc_widget"));
    ui->textEdit->setEnabled(false);
    ui->labMv->installEventFilter(this);
}

ToolDescWidget::~ToolDescWidget() = default;

void ToolDescWidget::setData(const QString& text, const QString& animationPath)
{
    ui->textEdit->setText(text);
    // A child of the page: it stops and goes with it.
    movie = new QMovie(animationPath, QByteArray(), this);
    movie->setScaledSize(ui->labMv->size());
    connect(movie, &QMovie::frameChanged, ui->labMv, qOverload<>(&QWidget::update));
    movie->start();
    shownmovie::runWhileShown(movie, ui->labMv);
}

bool ToolDescWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->labMv && movie) {
        if (event->type() == QEvent::Resize) {
            movie->setScaledSize(static_cast<QResizeEvent*>(event)->size());
        } else if (event->type() == QEvent::Paint) {
            QPainter painter(ui->labMv);
            painter.setRenderHint(QPainter::HighQualityAntialiasing);
            painter.drawPixmap(ui->labMv->rect(), movie->currentPixmap());
        }
    }
    return QWidget::eventFilter(watched, event);
}
