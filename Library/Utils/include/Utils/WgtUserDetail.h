#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "Utils/UtilsExport.h"
#include "Utils/WgtTool.h"

class QAbstractButton;
class QLabel;
class WgtUserIcon;

// The pop-up under a user bar's avatar: avatar, name and balance again, with
// recharge, sign-out, the product web site and the forgotten-password page.
// It hides when the mouse leaves it. The module's form gives the parts and
// the module what they do.
class UTILS_EXPORT WgtUserDetail : public WgtTool {
    Q_OBJECT

public:
    struct Parts {
        QLabel* name = nullptr;
        QLabel* balance = nullptr;
        WgtUserIcon* avatar = nullptr;
        QAbstractButton* recharge = nullptr;
        QAbstractButton* logout = nullptr;
        QAbstractButton* web = nullptr;
        QAbstractButton* forgetPassword = nullptr;
    };
    struct Actions {
        std::function<void()> recharge;
        // Signs out; the pop-up closes after it.
        std::function<void()> logout;
        // The addresses the web and forgotten-password buttons open.
        std::function<QString()> webSite;
        std::function<QString()> forgetPasswordPage;
    };

    explicit WgtUserDetail(QWidget* parent = nullptr);
    ~WgtUserDetail() override;

    void SetData(const QString& name, const QString& balance, const QImage& avatar);

protected:
    // Once the form is set up.
    void Wire(const Parts& formParts, const Actions& actions);
    bool event(QEvent* event) override;

private:
    Parts parts;
};
