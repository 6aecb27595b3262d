#pragma once

// Text that came from elsewhere (a name off the wire, a string of an earlier scan's file)
// as it may be shown on a terminal, written into a CSV cell or a host file's comment: no
// character in it can move the cursor, change colours, set the window's title, or turn the
// order of the text around.

#include <QString>
#include <QStringView>

namespace cli {

// DEL, the C1 controls (U+0080 to U+009F; U+009B is the one-character CSI) and the
// characters that change the direction of text (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069). With the C0 controls, what a terminal or a viewer acts on.
bool isActingControl(char16_t unit);

// The text with every C0 and C1 control and DEL as \xNN (a newline as \x0a, a NUL as
// \x00), each character of isActingControl() above U+00FF as \u{NNNN} (U+202E as
// \u{202e}), a surrogate without its partner as \u{NNNN}, and a backslash as \\, so that
// what is shown can be read back to the characters it stands for. Everything else, also
// Japanese text, stays as it is.
QString terminalText(QStringView text);

}  // namespace cli
