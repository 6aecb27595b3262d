#pragma once

// The reference window's two tables of well-known NetBIOS names, exactly as it shows them.
// The command-line tool describes names from nbns/name_uses.h, which a test holds against
// these tables.

#include <QString>

namespace basNetBios {

// The upper table (a header line and 23 names) and the lower one (12 names), as shown:
// lines joined by CR LF, none after the last; columns aligned by runs of spaces.
const QString& NameReferenceUpperText();
const QString& NameReferenceLowerText();

}  // namespace basNetBios
