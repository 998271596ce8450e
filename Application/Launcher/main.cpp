/*
 * Hands control to the launcher with the brand set at build time.
 */
#include "Launcher.h"

#ifndef DOCK_BRAND
#error "DOCK_BRAND names the brand of this build"
#endif

int main(int argc, char** argv)
{
    return Launcher::Run(argc, argv, QStringLiteral(DOCK_BRAND));
}
