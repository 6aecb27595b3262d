#include "report/dumping_socket.h"

#include "report/datagram_dump.h"

namespace cli {

std::size_t DumpingSocket::receive(std::span<IncomingDatagram> batch) {
    const std::size_t n = inner_.receive(batch);
    for (std::size_t i = 0; i < n; ++i) {
        const IncomingDatagram& d = batch[i];
        sink_(DatagramDump(d.address, d.port, d.buffer.first(d.size)));
    }
    return n;
}

}  // namespace cli
