#include "report/terminal_text.h"

#include <gtest/gtest.h>

#include "support/qstring_printer.h"

namespace {

// Every character of the ranges a terminal or a viewer acts on is escaped, each the same
// way, and nothing else is: the characters just outside each range stay as they are.
TEST(TerminalText, EscapesEveryActingCharacterAndNothingElse) {
    const auto expected = [](char16_t u) -> QString {
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            return QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        }
        if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069)) {
            return QStringLiteral("\\u{%1}").arg(u, 4, 16, QLatin1Char('0'));
        }
        return QString(QChar(u));
    };
    for (char16_t u = 0; u < 0x2100; ++u) {
        if (u == u'\\' || QChar::isSurrogate(u)) {
            continue;
        }
        EXPECT_EQ(cli::terminalText(QString(QChar(u))), expected(u))
            << "U+" << std::hex << static_cast<int>(u);
    }
}

TEST(TerminalText, ReadsBackToTheCharacters) {
    const struct {
        QString text;
        QString shown;
    } table[] = {
        {QStringLiteral("EVIL\nHOST"), QStringLiteral("EVIL\\x0aHOST")},
        {QString::fromLatin1("A\0B", 3), QStringLiteral("A\\x00B")},
        {QStringLiteral("\x1b]0;pwned\x07"), QStringLiteral("\\x1b]0;pwned\\x07")},
        {QStringLiteral("C:\\x1b"), QStringLiteral("C:\\\\x1b")},
        {QStringLiteral("日本ｱ\U0001F600"), QStringLiteral("日本ｱ\U0001F600")},
        {QString(QChar(0xD800)) + u'x', QStringLiteral("\\u{d800}x")},
        {QStringLiteral("x") + QChar(0xDC00), QStringLiteral("x\\u{dc00}")},
    };
    for (const auto& row : table) {
        EXPECT_EQ(cli::terminalText(row.text), row.shown);
    }
}

}  // namespace
