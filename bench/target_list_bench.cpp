// What holding a list of targets costs, apart from any scan: each -f FILE given is read
// into one target list, then its time, peak memory (the process's, before and after) and
// the ranges it holds are printed. bench/cli_memory.sh gives it generated lists.
//
//   target_list_bench FILE...

#include <QString>
#include <chrono>
#include <cstdio>

#include "process_memory.h"
#include "scan/target_list.h"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const long before = processMemoryKiB("VmHWM");
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    const auto start = Clock::now();
    for (int i = 1; i < argc; ++i) {
        if (const QString fault = targets.addFile(QString::fromLocal8Bit(argv[i]));
            !fault.isEmpty()) {
            std::fprintf(stderr, "target_list_bench: %s\n", qPrintable(fault));
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long after = processMemoryKiB("VmHWM");
    std::printf(
        "%llu addresses in %zu ranges, read in %.1f s; peak RSS %ld kB (%ld kB before "
        "reading, %.1f bytes an address)\n",
        static_cast<unsigned long long>(targets.size()), targets.ranges().size(), seconds, after,
        before,
        targets.size() > 0
            ? 1024.0 * static_cast<double>(after - before) / static_cast<double>(targets.size())
            : 0.0);
    return 0;
}
