#pragma once

// How many terminal columns a text takes: East Asian wide and full-width characters take
// two, combining marks and format characters none, everything else one. Columns of names
// in CP932 (kanji, kana) line up only when padded by this width, not by characters.

#include <QString>

namespace cli {

int displayWidth(const QString& text);
// The text followed by spaces up to `width` columns; a wider text is left as it is.
QString padToWidth(const QString& text, int width);

}  // namespace cli
