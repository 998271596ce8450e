/*
 * Returns the folder that the build sets through the FAKE_RDP_DIR macro.
 */
#include "FakeRdp/FakeRdpDir.h"

const char* TestKit::FakeRdpDir()
{
    return FAKE_RDP_DIR;
}
