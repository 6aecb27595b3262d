#pragma once

// The reference window's two tables of well-known NetBIOS names, and the same tables as
// entries, so that the window and the command-line tool describe names from one source.

#include <QString>
#include <cstdint>
#include <vector>

namespace basNetBios {

// The upper table (a header line and 23 names) and the lower one (12 names), as shown:
// lines joined by CR LF, none after the last; columns aligned by runs of spaces.
const QString& NameReferenceUpperText();
const QString& NameReferenceLowerText();

struct NameReferenceEntry {
    QString nameForm;  // "<コンピュータ名>", "<..__MSBROWSE__.>", "INet~Services"...
    std::uint8_t suffix = 0;
    bool group = false;
    QString use;
    bool operator==(const NameReferenceEntry&) const = default;
};

// The entries of one table text, in its order; lines whose second field is not a
// hexadecimal byte (the header) give none.
std::vector<NameReferenceEntry> ParseNameReference(const QString& text);

// Both tables' entries, upper table first.
const std::vector<NameReferenceEntry>& NameReferenceEntries();

}  // namespace basNetBios
