#include "support/captures/captures.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace nbns_test {

Bytes readCapture(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read capture " + file.string());
    }
    Bytes bytes;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.starts_with('#')) {
            continue;
        }
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
                !std::isxdigit(static_cast<unsigned char>(word[1]))) {
                throw std::runtime_error(file.string() + ":" + std::to_string(number) +
                                         ": not a byte in hexadecimal: " + word);
            }
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        }
    }
    return bytes;
}

Bytes capture(std::string_view name) {
    return readCapture(std::filesystem::path(NORVEX_TEST_CAPTURES) / (std::string(name) + ".hex"));
}

}  // namespace nbns_test
