#include "sockets/socket_error_text.h"

#include <algorithm>
#include <array>

#include "platform/winsock.h"

namespace basWSock {
namespace {

struct ErrorText {
    int code;
    const char16_t* text;
};

// Ordered by code. Only these codes have a text; every other one, also one that the
// socket layer defines, is shown as its number.
constexpr std::array kErrorTexts = std::to_array<ErrorText>({
    {platform::WSAEINTR, u"呼び出しが取り消されました。"},
    {platform::WSAEACCES,
     u"指定されたアドレスは、ブロードキャストパケットの送信をサポートしていません。"},
    {platform::WSAEFAULT, u"32ビットインターネットアドレス指定に誤りがあります。"},
    {platform::WSAEINVAL, u"関数の呼び出し順番に誤りがあります。"},
    {platform::WSAEMFILE, u"利用可能なファイル番号が存在しません。"},
    {platform::WSAEWOULDBLOCK, u"このソケットはノンブロッキング型です。"},
    {platform::WSAEINPROGRESS, u"ブロッキング呼び出し進行中です。"},
    {platform::WSAEALREADY, u"ノンブロッキング型の処理を処理中です。"},
    {platform::WSAENOTSOCK, u"ソケット以外を指定しました。"},
    {platform::WSAEDESTADDRREQ, u"リモートアドレスが指定されていません。"},
    {platform::WSAEMSGSIZE, u"データがバッファより大きいので切りつめられました。"},
    {platform::WSAEPROTOTYPE, u"ソケットは指定されたプロトコルをサポートしていません。"},
    {platform::WSAENOPROTOOPT, u"プロトコルのオプションに誤りがあります。"},
    {platform::WSAEPROTONOSUPPORT, u"指定されたプロトコルはサポートされていません。"},
    {platform::WSAESOCKTNOSUPPORT, u"指定されたソケットタイプはサポートされていません。"},
    {platform::WSAEOPNOTSUPP, u"指定されたソケットがサポートしていない操作です。"},
    {platform::WSAEPFNOSUPPORT, u"指定されたアドレスファミリがサポートされていません。"},
    {platform::WSAEAFNOSUPPORT,
     u"指定されたプロトコルでは、指定されたアドレスファミリがサポートされていません。"},
    {platform::WSAEADDRINUSE, u"指定されたアドレスは使用中です。"},
    {platform::WSAEADDRNOTAVAIL, u"指定されたアドレスは使用できません。"},
    {platform::WSAENETDOWN, u"ネットワークがダウンしています。"},
    {platform::WSAENETUNREACH, u"リモートホストのネットワークに接続できません。"},
    {platform::WSAENETRESET, u"ネットワークから切断されました。"},
    {platform::WSAECONNABORTED, u"ネットワーク不良で接続が中止されました。"},
    {platform::WSAECONNRESET, u"リモートホストから切断されました。"},
    {platform::WSAENOBUFS, u"バッファ領域不足です。"},
    {platform::WSAEISCONN, u"ソケットはすでに接続されています。"},
    {platform::WSAENOTCONN, u"ソケットが接続されていません。"},
    {platform::WSAESHUTDOWN, u"ソケットがシャットダウンされています。"},
    {platform::WSAETIMEDOUT, u"接続処理タイムアウトです。"},
    {platform::WSAECONNREFUSED, u"接続が拒否されました。"},
    {platform::WSAEHOSTDOWN, u"リモートホストがダウンしています。"},
    {platform::WSAEHOSTUNREACH, u"ホストへのルートが存在しません。"},
    {platform::WSAEPROCLIM, u"プロセスが多すぎます。"},
    {platform::WSASYSNOTREADY, u"ネットワークサブシステムに通信するための準備ができていません。"},
    {platform::WSAVERNOTSUPPORTED, u"指定されたバージョンがサポートされていません。"},
    {platform::WSANOTINITIALISED, u"WSAStartup関数を呼び出していないか、失敗しています。"},
    {platform::WSAHOST_NOT_FOUND, u"ホストが見つからりません。"},
    {platform::WSATRY_AGAIN, u"権限があるホストが見つかりません。"},
    {platform::WSANO_RECOVERY, u"修復不可能なエラーが発生しました。"},
    {platform::WSANO_DATA, u"データレコードの型が要求されていません。"},
});

static_assert(std::ranges::is_sorted(kErrorTexts, {}, &ErrorText::code));

}  // namespace

QString GetSocketErrorText(int code) {
    const auto found = std::ranges::lower_bound(kErrorTexts, code, {}, &ErrorText::code);
    if (found != kErrorTexts.end() && found->code == code) {
        return QString::fromUtf16(found->text);
    }
    return QStringLiteral("(%1)").arg(code);
}

}  // namespace basWSock
