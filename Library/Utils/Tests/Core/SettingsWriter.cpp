// Writes `count` keys "<prefix><i>" into group "G" of the settings file given,
// as another process sharing the store would.
#include "Utils/Settings.h"

#include <QString>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    Settings settings(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        if (!settings.Set("G", prefix + QString::number(i), QString::number(i)))
            return 1;
    }
    return 0;
}
