// A small host for the log tests: sets up the logs as a host does, writes a
// line of each severity, then either crashes at once ("crash") or waits
// silently until it is killed ("idle"), or ("fill <folder bytes>") caps its
// logs folder at that total, writes some 300 KB of lines and a flood of one
// repeated line, and waits. Its log folder is under the data root its parent
// gives it.
#include "Utils/LogRepeats.h"
#include "Utils/Logs.h"

#include <QCoreApplication>
#include <QTimer>

#include <glog/logging.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const bool crash = std::strcmp(argv[1], "crash") == 0;
    const bool fill = std::strcmp(argv[1], "fill") == 0;
    if (fill) {
        if (argc != 3)
            return 2;
        Logs::Bounds bounds = Logs::Bounds::Get();
        bounds.folderBytes = std::atoll(argv[2]);
        bounds.checkEveryBytes = 64 * 1024;
        Logs::Bounds::Set(bounds);
    }
    Logs::Init();
    LOG(INFO) << "INFO 行 " << argv[1];
    LOG(WARNING) << "WARNING 行 " << argv[1];
    LOG(ERROR) << "ERROR 行 " << argv[1];
    LOG(INFO) << "最后一行 " << argv[1];
    if (crash)
        std::raise(SIGSEGV);
    if (fill) {
        const std::string padding(200, 'x');
        for (int i = 0; i < 1500; ++i)
            LOG(INFO) << "填充 " << i << " " << padding;
        {
            Logs::Repeats refused;
            for (int i = 0; i < 2000; ++i)
                refused.Log(google::GLOG_WARNING, "拒绝 同一请求");
        }
        LOG(INFO) << "填充结束";
        std::printf("filled %u\n", static_cast<unsigned>(FLAGS_max_log_size));
        std::fflush(stdout);
        return app.exec();
    }
    std::puts("idle");
    std::fflush(stdout);
    return app.exec();
}
