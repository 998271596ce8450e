#pragma once
// Page 0 of the module widget: the shared sign-in page set up for Vendrel,
// whose login signs in, loads the render configuration and starts the sync.
#include <QString>

#include <expected>

#include <Utils/WgtLogin.h>

class WgtVendrelLogin : public WgtLogin {
    Q_OBJECT

public:
    explicit WgtVendrelLogin(QWidget* parent);

    // Blocking; runs off the GUI thread (the sign-in page decides where).
    static std::expected<void, QString> LoginImpl(const QString& user, const QString& password);

protected:
    // The links follow the web host setting as it is when clicked.
    void UpdateLinks(Arguments& links) const override;

private:
    static void FillLinks(Arguments& links);
};
