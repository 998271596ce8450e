/*
 * Shows one transfer batch as a title, a status badge, a progress bar and a message line. A card
 * starts as Waiting, moves to Running with the first SetProgress and ends with SetDone or
 * SetFailed. These setters go through SetState, which keeps the badge in step with the state. They
 * change widgets directly, so they must be called on the GUI thread.
 */
#include "Utils/S3TransferCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Utils/Sync/Speed.h"

S3TransferCard::S3TransferCard(const QString& title, QWidget* parent)
    : QWidget(parent)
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
    // The file's name, as it is: a name like "a<b>.txt" is no markup.
    labTitle = new QLabel(wgtBackground);
    labTitle->setObjectName("labTitle");
    labTitle->setTextFormat(Qt::PlainText);
    labTitle->setText(title);
    // A tooltip has no plain text setting and guesses whether its text is markup, so the name is
    // escaped first.
    labTitle->setToolTip(Qt::convertFromPlainText(title));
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
    // Sizes and failure texts, which may quote the file's name.
    labMessage->setTextFormat(Qt::PlainText);
    labMessage->setWordWrap(true);
    labMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(labMessage);
    // Needs labStatus to exist, as it writes the first badge text and colour.
    SetState(State::Waiting);
}

S3TransferCard::~S3TransferCard() = default;

void S3TransferCard::SetProgress(qint64 done, qint64 total)
{
    // Once a card has ended, a late progress report must not put it back to Running or overwrite
    // the final message.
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

// The bar is left where it stood, which shows how far the transfer got before it failed.
void S3TransferCard::SetFailed(const QString& text)
{
    SetState(State::Failed);
    labMessage->setText(text);
    labMessage->setToolTip(Qt::convertFromPlainText(text));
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
    // The brand sheets give the badge white text; its colour tells the state.
    struct Badge {
        const char* text;
        const char* colour;
    };
    // Indexed by the numeric value of State, so the rows must stay in the order of the enum, and a
    // new state needs a row here or the lookup runs past the end.
    static const Badge kBadges[] = {
        {"等待中", "#9E9E9E"}, {"传输中", "#009284"}, {"已完成", "#2E9E4F"}, {"失败", "#E04040"}};
    state = value;
    const Badge& badge = kBadges[static_cast<int>(state)];
    labStatus->setText(badge.text);
    labStatus->setStyleSheet(QString("background: %1; border-radius: 3px; padding: 1px 8px;").arg(badge.colour));
}
