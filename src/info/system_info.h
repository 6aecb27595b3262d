#pragma once

// The About box's procedures: the physical memory line and the system-information tool,
// found through the registry.

#include <QLocale>
#include <QString>
#include <cstdint>

#include "platform/registry.h"

namespace frmAboutProcedures {

// The total physical memory in KB (remainder dropped), as "###,###,###" with the user's
// thousands separator.
QString GetPhysicalMemoryText();
// Digits grouped in threes from the right with `locale`'s group separator.
QString FormatKilobytes(std::uint64_t kilobytes, const QLocale& locale = QLocale());

// Reads one value as text: REG_SZ without one terminating NUL, REG_DWORD in decimal, any
// other type leaves `output` as it was. False, with `output` emptied, when the key does
// not open (it is opened for write access too) or the value cannot be read whole.
bool ReadRegistryValue(platform::HKEY root, const QString& keyPath, const QString& valueName,
                       QString& output);

// Starts the system-information tool named by the registry; tells the user when there is
// none or it does not start.
void LaunchSystemInfo();

}  // namespace frmAboutProcedures
