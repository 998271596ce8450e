// SandboxServicePalumo: the Palumo services of the sandbox.
#include "Core/Serve.h"
#include "Palumo/PalumoDemo.h"

int main(int argc, char** argv)
{
    return Sandbox::Serve(argc, argv, [] { return std::make_unique<Sandbox::PalumoDemo>(); });
}
