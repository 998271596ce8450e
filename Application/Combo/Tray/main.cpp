/*
 * Hands the process to TrayDock::Run and returns its exit code.
 */
#include "TrayDock.h"

int main(int argc, char** argv)
{
    return TrayDock::Run(argc, argv);
}
