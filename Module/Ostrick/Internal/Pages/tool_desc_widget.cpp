#include "Pages/tool_desc_widget.h"

#include <QMovie>
#include <QPainter>

#include "Widgets/shown_movie.h"
#include "Widgets/theme.h"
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
    connect(movie, &QMovie::frameChanged, ui->labMv, qOverload<>(&QWidget::update));
    movie->start();
    shownmovie::runWhileShown(movie, ui->labMv);
}

bool ToolDescWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->labMv && movie) {
        // Frames are decoded at the picture's own size and scaled smoothly
        // here: a frame decoded at the label's size before the first layout
        // stayed tiny until the next frame and was blown up into blocks.
        if (event->type() == QEvent::Paint) {
            QPainter painter(ui->labMv);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(ui->labMv->rect(), movie->currentPixmap());
        }
    }
    return QWidget::eventFilter(watched, event);
}
