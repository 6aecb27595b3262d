// Any bytes as an earlier scan's JSON lines: every host read has a line, every line left
// out is counted, and a file with hosts is usable.

#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "inventory/scan_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QBuffer buffer;
    // Read in place, as the reader's copy is the one it makes of any stream.
    buffer.setData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    buffer.open(QIODevice::ReadOnly);
    const cli::ScanFile file = cli::ReadScanFile(buffer);
    bool consistent = file.problems.size() <= file.problemCount + 1 &&
                      (file.hosts.empty() || file.error.isEmpty());
    for (const auto& [address, host] : file.hosts) {
        consistent = consistent && host.address == address && host.line > 0;
    }
    if (!consistent) {
        __builtin_trap();
    }
    return 0;
}
