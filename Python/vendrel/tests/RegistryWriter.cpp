// Writes one text value into the registry store the way the desktop programs
// do: RegistryWriter <key path> <group> <value name> <text>
#include "Platform/RegistryStore.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <key path> <group> <value name> <text>\n", argv[0]);
        return 2;
    }
    Platform::RegistryStore store(QString::fromUtf8(argv[1]));
    store.beginGroup(QString::fromUtf8(argv[2]));
    const auto written = store.setValue(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]));
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().toUtf8().constData());
        return 1;
    }
    return 0;
}
