// A small host for the log tests: sets up the logs as a host does, writes a
// line of each severity, then either crashes at once ("crash") or waits
// silently until it is killed ("idle"). Its log folder is under the data root
// its parent gives it.
#include "Utils/Logs.h"

#include <QCoreApplication>
#include <QTimer>

#include <glog/logging.h>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const bool crash = std::strcmp(argv[1], "crash") == 0;
    Logs::Init();
    LOG(INFO) << "INFO 行 " << argv[1];
    LOG(WARNING) << "WARNING 行 " << argv[1];
    LOG(ERROR) << "ERROR 行 " << argv[1];
    LOG(INFO) << "最后一行 " << argv[1];
    if (crash)
        std::raise(SIGSEGV);
    std::puts("idle");
    std::fflush(stdout);
    return app.exec();
}
