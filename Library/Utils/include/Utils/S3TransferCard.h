#pragma once

#include <QString>
#include <QWidget>

#include "Utils/UtilsExport.h"

class QLabel;
class QProgressBar;

// One batch of uploads or downloads in an S3TransferView: its title, a status
// badge ("labStatus"), a progress bar and a line for the progress or the
// failure text. Updated on the GUI thread only.
class UTILS_EXPORT S3TransferCard : public QWidget {
    Q_OBJECT

public:
    enum class State { Waiting, Running, Done, Failed };

    explicit S3TransferCard(const QString& title, QWidget* parent = nullptr);
    ~S3TransferCard() override;

    void SetProgress(qint64 done, qint64 total);
    void SetDone(qint64 total);
    void SetFailed(const QString& text);

    State GetState() const { return state; }
    QString Title() const;
    // The progress line: bytes moved, or the failure text.
    QString Message() const;

private:
    void SetState(State state);

    State state = State::Waiting;
    QWidget* wgtBackground = nullptr;
    QLabel* labTitle = nullptr;
    QLabel* labStatus = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* labMessage = nullptr;
};
