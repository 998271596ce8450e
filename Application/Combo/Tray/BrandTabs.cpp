#include "BrandTabs.h"

// A host is compiled with the tabs of its own brand alone (DOCK_TABS_OF_<BRAND>,
// set by CMake; the tests set all four): it then references, and so loads at
// start, only the module libraries of its own tabs, and no other module's
// relocations and static initialisers stand before its main.
#if defined(DOCK_TABS_OF_VENDREL) || defined(DOCK_TABS_OF_PALUMO) || defined(DOCK_TABS_OF_ZENTIQ)
#define DOCK_TAB_VENDREL
#endif
#if defined(DOCK_TABS_OF_VENDREL) || defined(DOCK_TABS_OF_PALUMO) || defined(DOCK_TABS_OF_ZENTIQ) || \
    defined(DOCK_TABS_OF_OSTRICK)
#define DOCK_TAB_PALUMO
#endif
#if defined(DOCK_TABS_OF_OSTRICK)
#define DOCK_TAB_OSTRICK
#endif
#if defined(DOCK_TABS_OF_ZENTIQ)
#define DOCK_TAB_ZENTIQ
#endif

#ifdef DOCK_TAB_OSTRICK
#include <WgtOstrick.h>
#endif
#ifdef DOCK_TAB_PALUMO
#include <WgtPalumo.h>
#endif
#ifdef DOCK_TAB_VENDREL
#include <WgtVendrel.h>
#endif
#ifdef DOCK_TAB_ZENTIQ
#include <WgtZentiq.h>

#include <Utils/WebViews.h>
#endif

namespace TrayDock {
namespace {

#ifdef DOCK_TAB_VENDREL
QWidget* VendrelPage(QWidget* parent)
{
    return WgtVendrel::Instance(parent);
}
#endif
#ifdef DOCK_TAB_PALUMO
QWidget* PalumoPage(QWidget* parent)
{
    return WgtPalumo::Instance(parent);
}
#endif
#ifdef DOCK_TAB_OSTRICK
QWidget* OstrickPage(QWidget* parent)
{
    return WgtOstrick::Instance(parent);
}
#endif
#ifdef DOCK_TAB_ZENTIQ
QWidget* ZentiqPage(QWidget* parent)
{
    return WgtZentiq::Instance(parent);
}
#endif
// These modules start their services with their widget, which shows its
// login page; their main page waits.
#ifdef DOCK_TAB_VENDREL
void VendrelMainPage(QWidget* page)
{
    if (auto* vendrel = qobject_cast<WgtVendrel*>(page))
        vendrel->BuildPages();
}
#endif
#ifdef DOCK_TAB_PALUMO
void PalumoMainPage(QWidget* page)
{
    if (auto* palumo = qobject_cast<WgtPalumo*>(page))
        palumo->BuildPages();
}
#endif
// The tab's page is the module's one widget (the library exports no more).
#ifdef DOCK_TAB_OSTRICK
void OstrickMainPage(QWidget*)
{
    WgtOstrick::Instance(nullptr)->BuildPages();
}
#endif
// The module shows an empty frame; the service's web page goes into it. The
// page's library, and with it the web engine, loads only now.
#ifdef DOCK_TAB_ZENTIQ
void ZentiqWebPage(QWidget* page)
{
    using Attach = QWidget* (*)(QWidget*);
    if (auto attach = reinterpret_cast<Attach>(WebViews::Resolve("ZentiqHostPage", "ZentiqHostPageAttach")))
        attach(page);
}
#endif

#ifdef DOCK_TAB_VENDREL
BrandTab Vendrel()
{
    return {QStringLiteral("Vendrel"), QStringLiteral(":/Image/Vendrel/App.png"), 94, &VendrelPage, &VendrelMainPage};
}
#endif
#ifdef DOCK_TAB_PALUMO
BrandTab Palumo()
{
    return {QStringLiteral("Palumo"), QStringLiteral(":/Image/Palumo/App.png"), 90, &PalumoPage, &PalumoMainPage, true};
}
#endif
#ifdef DOCK_TAB_OSTRICK
BrandTab Ostrick()
{
    return {QStringLiteral("Ostrick"), QStringLiteral(":/Image/Ostrick/App.png"), 94, &OstrickPage, &OstrickMainPage};
}
#endif
#ifdef DOCK_TAB_ZENTIQ
BrandTab Zentiq()
{
    return {QStringLiteral("Zentiq"), QStringLiteral(":/Image/Zentiq/App.png"), 94, &ZentiqPage, &ZentiqWebPage};
}
#endif

} // namespace

QList<BrandTab> TabsOf(const QString& brand)
{
#ifdef DOCK_TABS_OF_VENDREL
    if (brand == QLatin1String("Vendrel"))
        return {Vendrel(), Palumo()};
#endif
#ifdef DOCK_TABS_OF_PALUMO
    if (brand == QLatin1String("Palumo"))
        return {Palumo(), Vendrel()};
#endif
#ifdef DOCK_TABS_OF_ZENTIQ
    if (brand == QLatin1String("Zentiq"))
        return {Zentiq(), Palumo(), Vendrel()};
#endif
#ifdef DOCK_TABS_OF_OSTRICK
    if (brand == QLatin1String("Ostrick"))
        return {Ostrick(), Palumo()};
#endif
    return {};
}

} // namespace TrayDock
