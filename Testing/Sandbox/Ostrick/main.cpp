// SandboxServiceOstrick: the Ostrick services of the sandbox.
#include "Core/Serve.h"
#include "Ostrick/OstrickDemo.h"

int main(int argc, char** argv)
{
    return Sandbox::Serve(argc, argv, [] { return std::make_unique<Sandbox::OstrickDemo>(); });
}
