#include "BrandTabs.h"

#include <WgtOstrick.h>
#include <WgtPalumo.h>
#include <WgtVendrel.h>
#include <WgtZentiq.h>
#include <HostPage.h>

namespace TrayDock {
namespace {

QWidget* VendrelPage(QWidget* parent) { return WgtVendrel::Instance(parent); }
QWidget* PalumoPage(QWidget* parent) { return WgtPalumo::Instance(parent); }
QWidget* OstrickPage(QWidget* parent) { return WgtOstrick::Instance(parent); }
// The module shows an empty frame; the service's web page goes into it.
QWidget* ZentiqPage(QWidget* parent)
{
    WgtZentiq* page = WgtZentiq::Instance(parent);
    WgtHostPage::Attach(page);
    return page;
}

BrandTab Vendrel() { return {QStringLiteral("Vendrel"), QStringLiteral(":/Image/Vendrel/App.png"), 94, &VendrelPage}; }
BrandTab Palumo() { return {QStringLiteral("Palumo"), QStringLiteral(":/Image/Palumo/App.png"), 90, &PalumoPage}; }
BrandTab Ostrick() { return {QStringLiteral("Ostrick"), QStringLiteral(":/Image/Ostrick/App.png"), 94, &OstrickPage}; }
BrandTab Zentiq() { return {QStringLiteral("Zentiq"), QStringLiteral(":/Image/Zentiq/App.png"), 94, &ZentiqPage}; }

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
