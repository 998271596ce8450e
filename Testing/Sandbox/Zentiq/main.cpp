// SandboxServiceZentiq: the Zentiq web page of the sandbox.
#include "Core/Serve.h"
#include "Zentiq/ZentiqDemo.h"

int main(int argc, char** argv)
{
    return Sandbox::Serve(argc, argv, [] { return std::make_unique<Sandbox::ZentiqDemo>(); });
}
