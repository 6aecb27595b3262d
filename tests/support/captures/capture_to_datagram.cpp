// Writes a capture's bytes as a binary datagram: the fuzz targets take their seeds so.
// Usage: capture_to_datagram CAPTURE.hex OUTPUT

#include <cstdio>
#include <exception>
#include <fstream>

#include "support/captures/captures.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CAPTURE.hex OUTPUT\n", argv[0]);
        return 2;
    }
    try {
        const nbns_test::Bytes bytes = nbns_test::readCapture(argv[1]);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
