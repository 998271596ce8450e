#pragma once
// The Palumo tab: a stack of the login page (0) and the main page (1) that
// follows sign-in, sign-out and going offline. The module's only export.
#include <QStackedWidget>

#if defined(__GNUC__)
#define PALUMO_EXPORT __attribute__((visibility("default")))
#else
#define PALUMO_EXPORT
#endif

class PALUMO_EXPORT WgtPalumo : public QStackedWidget
{
    Q_OBJECT

public:
    // The one widget of the process; the parent counts on the first call only.
    static WgtPalumo* Instance(QWidget* parent);
    ~WgtPalumo() override;

private:
    explicit WgtPalumo(QWidget* parent = nullptr);
};
