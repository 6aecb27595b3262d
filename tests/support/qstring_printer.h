#pragma once

// Readable GoogleTest failure messages for Qt strings and string lists.

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '[' << lines.join(QStringLiteral("] [")).toStdString() << ']';
}
