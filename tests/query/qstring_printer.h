#pragma once

// Readable GoogleTest failure messages for Qt strings and name rows.

#include <QString>
#include <ostream>

#include "query/name_entry.h"

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace basNetBios {

inline void PrintTo(const NameRow& row, std::ostream* out) {
    *out << "{\"" << row.name.toStdString() << "\", " << row.suffix.toStdString() << ", "
         << row.type.toStdString() << ", \"" << row.state.toStdString() << "\"}";
}

}  // namespace basNetBios
