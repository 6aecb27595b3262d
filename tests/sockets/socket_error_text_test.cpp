#include "sockets/socket_error_text.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <climits>
#include <ostream>

namespace {

using basWSock::GetSocketErrorText;

struct KnownText {
    int code;
    const char* text;
};

// Every code with a text of its own, in code order.
const KnownText kKnownTexts[] = {
    {10004, "呼び出しが取り消されました。"},
    {10013, "指定されたアドレスは、ブロードキャストパケットの送信をサポートしていません。"},
    {10014, "32ビットインターネットアドレス指定に誤りがあります。"},
    {10022, "関数の呼び出し順番に誤りがあります。"},
    {10024, "利用可能なファイル番号が存在しません。"},
    {10035, "このソケットはノンブロッキング型です。"},
    {10036, "ブロッキング呼び出し進行中です。"},
    {10037, "ノンブロッキング型の処理を処理中です。"},
    {10038, "ソケット以外を指定しました。"},
    {10039, "リモートアドレスが指定されていません。"},
    {10040, "データがバッファより大きいので切りつめられました。"},
    {10041, "ソケットは指定されたプロトコルをサポートしていません。"},
    {10042, "プロトコルのオプションに誤りがあります。"},
    {10043, "指定されたプロトコルはサポートされていません。"},
    {10044, "指定されたソケットタイプはサポートされていません。"},
    {10045, "指定されたソケットがサポートしていない操作です。"},
    {10046, "指定されたアドレスファミリがサポートされていません。"},
    {10047, "指定されたプロトコルでは、指定されたアドレスファミリがサポートされていません。"},
    {10048, "指定されたアドレスは使用中です。"},
    {10049, "指定されたアドレスは使用できません。"},
    {10050, "ネットワークがダウンしています。"},
    {10051, "リモートホストのネットワークに接続できません。"},
    {10052, "ネットワークから切断されました。"},
    {10053, "ネットワーク不良で接続が中止されました。"},
    {10054, "リモートホストから切断されました。"},
    {10055, "バッファ領域不足です。"},
    {10056, "ソケットはすでに接続されています。"},
    {10057, "ソケットが接続されていません。"},
    {10058, "ソケットがシャットダウンされています。"},
    {10060, "接続処理タイムアウトです。"},
    {10061, "接続が拒否されました。"},
    {10064, "リモートホストがダウンしています。"},
    {10065, "ホストへのルートが存在しません。"},
    {10067, "プロセスが多すぎます。"},
    {10091, "ネットワークサブシステムに通信するための準備ができていません。"},
    {10092, "指定されたバージョンがサポートされていません。"},
    {10093, "WSAStartup関数を呼び出していないか、失敗しています。"},
    {11001, "ホストが見つからりません。"},
    {11002, "権限があるホストが見つかりません。"},
    {11003, "修復不可能なエラーが発生しました。"},
    {11004, "データレコードの型が要求されていません。"},
};

TEST(GetSocketErrorText, GivesEachCodeItsOwnText) {
    ASSERT_EQ(std::size(kKnownTexts), 41u);
    for (const KnownText& known : kKnownTexts) {
        EXPECT_EQ(GetSocketErrorText(known.code), QString::fromUtf8(known.text))
            << "code " << known.code;
    }
}

TEST(GetSocketErrorText, BracketsEveryOtherCodeInTheWinsockRanges) {
    QSet<int> known;
    for (const KnownText& text : kKnownTexts) {
        known.insert(text.code);
    }
    for (int code = 9900; code <= 11100; ++code) {
        if (!known.contains(code)) {
            EXPECT_EQ(GetSocketErrorText(code), QStringLiteral("(%1)").arg(code)) << code;
        }
    }
}

struct BracketCase {
    const char* name;
    int code;
    const char* text;
};

void PrintTo(const BracketCase& row, std::ostream* out) {
    *out << row.name;
}

class BracketedForm : public ::testing::TestWithParam<BracketCase> {};

TEST_P(BracketedForm, WritesTheCodeInDecimal) {
    EXPECT_EQ(GetSocketErrorText(GetParam().code), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Codes, BracketedForm,
                         ::testing::Values(BracketCase{"Zero", 0, "(0)"},
                                           BracketCase{"MinusOne", -1, "(-1)"},
                                           BracketCase{"DefinedButWithoutText", 10059, "(10059)"},
                                           BracketCase{"Smallest", INT_MIN, "(-2147483648)"},
                                           BracketCase{"Largest", INT_MAX, "(2147483647)"},
                                           BracketCase{"ErrnoNotWinsock", 111, "(111)"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
