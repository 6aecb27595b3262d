#pragma once

// Column widths of a list that must show every cell whole inside a fixed width. Each column
// starts at the width its layout gives it and widens to what its content needs; when the
// columns then pass the room there is, the part of a column beyond its content's need (its
// padding) gives way first, in proportion, so that no content is cut while padding is left.
// Only content wider than the whole room leaves the columns wider than the room.

#include <span>
#include <vector>

namespace columns {

std::vector<int> fitWidths(std::span<const int> specified, std::span<const int> needed, int room);

}  // namespace columns
