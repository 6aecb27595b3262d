#pragma once

// The changes between two scans as text for a terminal or a mail. Every string of a side
// came from a file (the earlier scan's, or this scan's own JSON read back) and is shown
// through terminalText(), so that a name an earlier host sent acts on no terminal now.

#include <QStringList>
#include <vector>

#include "inventory/scan_diff.h"

namespace cli {

// One line per change: "new      192.0.2.14       HOST04  workgroup LABGROUP  mac ...",
// "gone     192.0.2.12       HOST02  now no_reply", "changed  192.0.2.11       computer
// name HOST01 -> HOST09"; nothing for no change.
QStringList DiffText(const std::vector<HostChange>& changes);

}  // namespace cli
