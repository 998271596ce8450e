// SandboxVendrel: the Vendrel tray host on the fake BS with demo data.
#include "Core/Run.h"
#include "Vendrel/VendrelDemo.h"

int main(int argc, char** argv)
{
    return Sandbox::Run(argc, argv, [] { return std::make_unique<Sandbox::VendrelDemo>(); });
}
