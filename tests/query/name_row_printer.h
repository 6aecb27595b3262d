#pragma once

// Readable GoogleTest failure messages for the rows of the window's name list.

#include <ostream>

#include "query/name_texts.h"

namespace basNetBios {

inline void PrintTo(const NameRow& row, std::ostream* out) {
    *out << "{\"" << row.name.toStdString() << "\", " << row.suffix.toStdString() << ", "
         << row.type.toStdString() << ", \"" << row.state.toStdString() << "\"}";
}

}  // namespace basNetBios
