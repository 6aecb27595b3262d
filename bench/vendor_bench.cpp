// What naming the first adapter vendor costs a scan: the time to read Debian's IEEE
// registries and the memory they take, and the time of a lookup once they are read.

#include <sys/resource.h>

#include <QString>
#include <chrono>
#include <cstdio>

#include "inventory/vendor_registry.h"

namespace {

long maxResidentKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    const long before = maxResidentKib();
    cli::VendorRegistry registry(
        QString::fromLatin1(cli::kIeeeDataDirectory),
        [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    const auto start = Clock::now();
    const QString first = registry.vendorOf(QStringLiteral("00155D010203"));
    const auto loaded = Clock::now();
    constexpr int kLookups = 100000;
    std::size_t found = 0;
    for (int i = 0; i < kLookups; ++i) {
        const QString mac = QStringLiteral("%1").arg(
            0x000C29000000ULL + static_cast<unsigned>(i) * 977, 12, 16, QLatin1Char('0'));
        found += registry.vendorOf(mac).isEmpty() ? 0 : 1;
    }
    const auto looked = Clock::now();
    const double loadMs = std::chrono::duration<double, std::milli>(loaded - start).count();
    const double lookupUs =
        std::chrono::duration<double, std::micro>(looked - loaded).count() / kLookups;
    std::printf("first lookup (reads %zu assignments): %.1f ms, \"%s\"\n",
                registry.assignmentCount(), loadMs, qPrintable(first));
    std::printf("peak resident memory: +%ld KiB\n", maxResidentKib() - before);
    std::printf("later lookups: %.2f us each (%zu of %d named)\n", lookupUs, found, kLookups);
    return 0;
}
