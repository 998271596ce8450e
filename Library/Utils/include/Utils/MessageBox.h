#pragma once

#include <QFutureWatcher>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "Utils/Dialog.h"
#include "Utils/UtilsExport.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;
class MessageTextArea;
class RotateAnimation;

// Message, question, input and wait boxes. While a MessageBoxSink is
// installed (tests), error, question and input boxes show nothing and take
// their answers from the sink.
class UTILS_EXPORT MessageBox : public Dialog {
    Q_OBJECT

public:
    // A modal box over `parent`, also used for notices.
    static void ShowError(QWidget* parent, const QString& title, const QString& text);
    // True when the user confirms with `button`.
    static bool ShowQuestion(QWidget* parent, const QString& title, const QString& text, const QString& button);
    // The entered text (may be empty), or nothing when the user cancelled.
    static std::optional<QString> GetInputData(QWidget* parent, const QString& title, const QString& prompt,
                                               const QString& button);
    // Runs `work` off the GUI thread behind a wait box that blocks input to
    // `parent`'s window; the event loop keeps turning, so jobs may post back
    // to the GUI thread. Returns after `work` has returned.
    static void ShowWait(QWidget* parent, const std::function<void()>& work);

    // Shows a wait box over `parent`, runs `work` on the global pool and
    // returns at once; `done` then gets a pointer to the result on the GUI
    // thread, the box hidden before it and deleted after it. A `work` that throws is logged;
    // `done` then gets an unexpected value with the error text when T is a
    // std::expected (so the failure never reads as success), otherwise a
    // default-constructed T.
    template <typename T>
    static void ShowWait(QWidget* parent, const std::function<T()>& work, const std::function<void(T*)>& done)
    {
        StartWait<T>(parent, nullptr, false, work, done);
    }

    // As above, but `done` is skipped once `context` has been destroyed.
    template <typename T>
    static void ShowWait(QWidget* parent, QObject* context, const std::function<T()>& work,
                         const std::function<void(T*)>& done)
    {
        StartWait<T>(parent, context, true, work, done);
    }

    // `wait` true builds the bare wait box; false a message box. The wait box
    // blocks input to its window until it is deleted: Escape and close
    // requests do nothing while it is up.
    MessageBox(QWidget* parent, bool wait);
    ~MessageBox() override;

    // Switches to the bare wait form: no title, text or buttons.
    void HideMessageBox();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Lays the text out again in the font its sheet gives it by now.
    void showEvent(QShowEvent* event) override;

private:
    template <typename T>
    struct IsExpected : std::false_type {
    };
    template <typename V, typename E>
    struct IsExpected<std::expected<V, E>> : std::true_type {
    };

    // The result handed to `done` when `work` threw.
    template <typename T>
    static T FailedResult(const QString& error)
    {
        if constexpr (IsExpected<T>::value) {
            if constexpr (std::is_constructible_v<typename T::error_type, QString>)
                return T(std::unexpect, error);
            else
                return T(std::unexpect);
        } else {
            return T{};
        }
    }

    template <typename T>
    static void StartWait(QWidget* parent, QObject* context, bool guarded, const std::function<T()>& work,
                          const std::function<void(T*)>& done)
    {
        NoteWaitShown(parent);
        auto* box = new MessageBox(parent, true);
        box->HideMessageBox();
        box->show();
        QPointer<MessageBox> boxGuard(box);
        QPointer<QObject> contextGuard(context);
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(
            watcher, &QFutureWatcher<T>::finished, watcher,
            [watcher, done, boxGuard, contextGuard, guarded]() {
                T result{};
                if (watcher->future().resultCount() > 0)
                    result = watcher->future().result();
                // Hidden before `done`: a result box it shows
                // must not sit over a box still saying "wait".
                if (boxGuard)
                    boxGuard->hide();
                if (!guarded || !contextGuard.isNull())
                    done(&result);
                if (boxGuard)
                    boxGuard->deleteLater();
                watcher->deleteLater();
            },
            Qt::DirectConnection);
        auto future = QtConcurrent::run(QThreadPool::globalInstance(), [work]() -> T {
            try {
                return work();
            } catch (const std::exception& e) {
                return FailedResult<T>(WorkFailure(e.what()));
            } catch (...) {
                return FailedResult<T>(WorkFailure("unknown exception"));
            }
        });
        watcher->setFuture(future);
    }

    static void LogWorkFailure(const char* what);
    // Logs the failure and returns the text that callers show.
    static QString WorkFailure(const char* what);
    static void NoteWaitShown(QWidget* parent);

    void BuildForm();
    void SetTexts(const QString& title, const QString& text, const QString& okText, bool withCancel);
    // Wraps the text in the box's width in the label's current font, long
    // words anywhere, and lets it scroll where the screen would not hold it.
    void FitText();
    // The height the screen leaves the text beside the rest of the box.
    int TextRoom() const;
    void ShowInput(const QString& prompt);
    void CoverParent();

    // Follows the parent it covers, and fits the text again when a sheet
    // gives its label another font.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* wgtBackground = nullptr;
    QWidget* wgtTitle = nullptr;
    QLabel* labTitle = nullptr;
    QToolButton* btnClose = nullptr;
    QWidget* wgtContent = nullptr;
    QVBoxLayout* contentColumn = nullptr;
    MessageTextArea* scrollText = nullptr;
    // The text as given; the label shows it with breaks in its long words.
    QString shownText;
    QLabel* labText = nullptr;
    QLineEdit* leInput = nullptr;
    QWidget* wgtBottom = nullptr;
    QToolButton* btnOk = nullptr;
    QToolButton* btnCancel = nullptr;
    QWidget* wgtWait = nullptr;
    RotateAnimation* wgtRotate = nullptr;
    bool waitBox = false;
};
