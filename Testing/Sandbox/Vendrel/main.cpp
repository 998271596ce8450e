// SandboxServiceVendrel: the Vendrel services of the sandbox.
#include "Core/Serve.h"
#include "Vendrel/VendrelDemo.h"

int main(int argc, char** argv)
{
    return Sandbox::Serve(argc, argv, [] { return std::make_unique<Sandbox::VendrelDemo>(); });
}
