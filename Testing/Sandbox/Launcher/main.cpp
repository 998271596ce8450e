// Sandbox: a brand's tray host on fake services with demo data.
#include "Core/Run.h"

int main(int argc, char** argv)
{
    return Sandbox::Run(argc, argv);
}
