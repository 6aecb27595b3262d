#pragma once

// The JSON line schema built as a QJsonObject: what the program's own writer must write
// byte for byte, as QJsonDocument writes this object in compact form. A field added to
// the writer goes in here too, at its key's place in sorted order.

#include <QJsonObject>

#include "report/output.h"

namespace cli {

QJsonObject hostJson(const HostResult& host, const OutputSettings& settings);

}  // namespace cli
