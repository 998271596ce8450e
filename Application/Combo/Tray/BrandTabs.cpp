#include "BrandTabs.h"

#include <WgtOstrick.h>
#include <WgtPalumo.h>
#include <WgtVendrel.h>
#include <WgtZentiq.h>

#include <Utils/WebViews.h>

namespace TrayDock {
namespace {

QWidget* VendrelPage(QWidget* parent) { return WgtVendrel::Instance(parent); }
QWidget* PalumoPage(QWidget* parent) { return WgtPalumo::Instance(parent); }
QWidget* OstrickPage(QWidget* parent) { return WgtOstrick::Instance(parent); }
QWidget* ZentiqPage(QWidget* parent) { return WgtZentiq::Instance(parent); }
// These modules start their services with their widget, which shows its
// login page; their main page waits.
void VendrelMainPage(QWidget* page)
{
    if (auto* vendrel = qobject_cast<WgtVendrel*>(page))
        vendrel->BuildPages();
}
void PalumoMainPage(QWidget* page)
{
    if (auto* palumo = qobject_cast<WgtPalumo*>(page))
        palumo->BuildPages();
}
// The tab's page is the module's one widget (the library exports no more).
void OstrickMainPage(QWidget*)
{
    WgtOstrick::Instance(nullptr)->BuildPages();
}
// The module shows an empty frame; the service's web page goes into it. The
// page's library, and with it the web engine, loads only now.
void ZentiqWebPage(QWidget* page)
{
    using Attach = QWidget* (*)(QWidget*);
    if (auto attach = reinterpret_cast<Attach>(WebViews::Resolve("ZentiqHostPage", "ZentiqHostPageAttach")))
        attach(page);
}

BrandTab Vendrel() { return {QStringLiteral("Vendrel"), QStringLiteral(":/Image/Vendrel/App.png"), 94, &VendrelPage, &VendrelMainPage}; }
BrandTab Palumo() { return {QStringLiteral("Palumo"), QStringLiteral(":/Image/Palumo/App.png"), 90, &PalumoPage, &PalumoMainPage, true}; }
BrandTab Ostrick() { return {QStringLiteral("Ostrick"), QStringLiteral(":/Image/Ostrick/App.png"), 94, &OstrickPage, &OstrickMainPage}; }
BrandTab Zentiq() { return {QStringLiteral("Zentiq"), QStringLiteral(":/Image/Zentiq/App.png"), 94, &ZentiqPage, &ZentiqWebPage}; }

} // namespace

QList<BrandTab> TabsOf(const QString& brand)
{
    if (brand == QLatin1String("Vendrel"))
        return {Vendrel(), Palumo()};
    if (brand == QLatin1String("Palumo"))
        return {Palumo(), Vendrel()};
    if (brand == QLatin1String("Zentiq"))
        return {Zentiq(), Palumo(), Vendrel()};
    if (brand == QLatin1String("Ostrick"))
        return {Ostrick(), Palumo()};
    return {};
}

} // namespace TrayDock
