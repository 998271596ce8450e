#include "Utils/S3TransferCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Utils/Sync/Speed.h"

S3TransferCard::S3TransferCard(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    wgtBackground = new QWidget(this);
    wgtBackground->setObjectName("wgtBackground");
    wgtBackground->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(wgtBackground);

    auto* layout = new QVBoxLayout(wgtBackground);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout();
    labTitle = new QLabel(title, wgtBackground);
    labTitle->setObjectName("labTitle");
    labTitle->setToolTip(title);
    labStatus = new QLabel(wgtBackground);
    labStatus->setObjectName("labStatus");
    labStatus->setAlignment(Qt::AlignCenter);
    head->addWidget(labTitle, 1);
    head->addWidget(labStatus);
    layout->addLayout(head);

    progressBar = new QProgressBar(wgtBackground);
    progressBar->setObjectName("progressBar");
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(10);
    layout->addWidget(progressBar);

    labMessage = new QLabel(wgtBackground);
    labMessage->setObjectName("labMessage");
    labMessage->setWordWrap(true);
    labMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(labMessage);
    SetState(State::Waiting);
}

S3TransferCard::~S3TransferCard() = default;

void S3TransferCard::SetProgress(qint64 done, qint64 total)
{
    if (state == State::Done || state == State::Failed)
        return;
    SetState(State::Running);
    progressBar->setValue(Sync::Speed::Percent(done, total));
    labMessage->setText(Sync::Speed::FormatProgress(done, total));
}

void S3TransferCard::SetDone(qint64 total)
{
    SetState(State::Done);
    progressBar->setValue(100);
    labMessage->setText(Sync::Speed::FormatSize(total));
}

void S3TransferCard::SetFailed(const QString& text)
{
    SetState(State::Failed);
    labMessage->setText(text);
    labMessage->setToolTip(text);
}

QString S3TransferCard::Title() const
{
    return labTitle->text();
}

QString S3TransferCard::Message() const
{
    return labMessage->text();
}

void S3TransferCard::SetState(State value)
{
    state = value;
    // The brand sheets give the badge white text; its colour tells the state.
    static const char* const kBadge = "background: %1; border-radius: 3px; padding: 1px 8px;";
    switch (state) {
    case State::Waiting:
        labStatus->setText("等待中");
        labStatus->setStyleSheet(QString(kBadge).arg("#9E9E9E"));
        break;
    case State::Running:
        labStatus->setText("传输中");
        labStatus->setStyleSheet(QString(kBadge).arg("#009284"));
        break;
    case State::Done:
        labStatus->setText("已完成");
        labStatus->setStyleSheet(QString(kBadge).arg("#2E9E4F"));
        break;
    case State::Failed:
        labStatus->setText("失败");
        labStatus->setStyleSheet(QString(kBadge).arg("#E04040"));
        break;
    }
}
