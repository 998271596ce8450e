/*
 * Shows a scaled animation with one button on it and opens a web address when the button is
 * clicked. The base class does all the work: its constructor starts the movie and installs an
 * event filter on the label, and that filter paints the frames and places the button. The derived
 * pages supply just a name, an animation, a size and a function that yields the address.
 */
#include "Pages/web_tool_page.h"

#include <QEvent>
#include <QMovie>
#include <QPainter>
#include <QToolButton>

#include "Common/sysutil.h"
#include "Session/sessionRe.h"
#include "Widgets/message_dialog.h"
#include "Widgets/shown_movie.h"
#include "ui_web_tool_page.h"

WebToolPage::WebToolPage(QWidget* parent, const QString& className, const QString& animation, const QSize& size,
                         std::function<QString()> address)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WebToolPage>())
    , address(std::move(address))
{
    if (objectName().isEmpty())
        setObjectName(className);
    ui->setupUi(this);
    resize(size);
    setWindowTitle(className);
    setStyleSheet(QStringLiteral("QToolButton { border-radius: 6px; background: rgba(62, 142, 247, 216); "
                                 "font: 14px \"Alibaba PuHuiTi 2.0 55 Regular\"; color: #FFFFFF; }"));

    movie = new QMovie(animation, QByteArray(), this);
    // Decoding a page-sized frame four times a second kept a tenth of a core busy.
    shownmovie::keepFramesWithin(movie, 64LL * 1024 * 1024);
    // The label is never given the movie itself, so each new frame has to request a repaint, which
    // the event filter then serves.
    connect(movie, &QMovie::frameChanged, ui->labMv, [this] { ui->labMv->update(); });
    movie->start();
    shownmovie::runWhileShown(movie, ui->labMv);
    ui->labMv->installEventFilter(this);

    btnGo = new QToolButton(this);
    btnGo->setCursor(Qt::PointingHandCursor);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    btnGo->setFixedSize(138, 36);
    btnGo->setText(QStringLiteral("立即制作"));
    connect(btnGo, &QToolButton::clicked, this, &WebToolPage::openTool);
}

WebToolPage::~WebToolPage() = default;

bool WebToolPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->labMv) {
        QLabel* label = ui->labMv;
        if (event->type() == QEvent::Resize) {
            // Frames follow the label's size, and the button is centred 20 pixels above its lower
            // edge. For a label of 1079 by 738 at the origin, x is 539 - 69 = 470 and y is 738 -
            // 36 - 20 = 682.
            movie->setScaledSize(label->size());
            btnGo->move(label->x() + label->width() / 2 - btnGo->width() / 2,
                        label->y() + label->height() - btnGo->height() - 20);
        } else if (event->type() == QEvent::Paint) {
            // The painter lives only in this branch, so it has finished before the label's own
            // paint handling runs; the base filter called at the end doesn't consume the event.
            QPainter painter(label);
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            painter.setRenderHint(QPainter::HighQualityAntialiasing, true);
            QT_WARNING_POP
            painter.drawPixmap(label->rect(), movie->currentPixmap());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WebToolPage::openTool()
{
    // The address is asked for on each click, not kept from construction, so it carries the user
    // id and token of that moment.
    const QString url = address();
    // An empty address ends quietly; the error dialog is kept for an address that could not be
    // opened.
    if (url.isEmpty())
        return;
    if (!sysutil::openUrl(url))
        MessageDialog::showOpenUrlError();
}

WgtOstrickFullView::WgtOstrickFullView(QWidget* parent)
    : WebToolPage(parent, QStringLiteral("WgtOstrickFullView"), QStringLiteral("://full_view_ostrick.gif"),
                  QSize(1079, 738), [] { return SessionRe::instance()->vrToolUrl(); })
{
}

WgtOstrickModelView::WgtOstrickModelView(QWidget* parent)
    : WebToolPage(parent, QStringLiteral("WgtOstrickModelView"), QStringLiteral("://model_ostrick.gif"),
                  QSize(980, 587), [] { return SessionRe::instance()->modelToolUrl(); })
{
}

WgtOstrickWander::WgtOstrickWander(QWidget* parent)
    : WebToolPage(parent, QStringLiteral("WgtOstrickWander"), QStringLiteral("://wander_ostrick.gif"), QSize(856, 669),
                  [] { return SessionRe::instance()->roamToolUrl(); })
{
}
