#include "info/name_reference.h"

namespace basNetBios {
namespace {

// The lines keep their exact runs of spaces; they are the window's text byte for byte.
// clang-format off
constexpr char kUpperText[] =
    "名前               16バイト目(h)  タイプ       使用方法" "\r\n"
    "<コンピュータ名>         00       UNIQUE    ワークステーション・サービス" "\r\n"
    "<コンピュータ名>         01       UNIQUE    メッセンジャー・サービス" "\r\n"
    "<..__MSBROWSE__.>      01       GROUP     マスタ・ブラウザ" "\r\n"
    "<コンピュータ名>         03       UNIQUE    メッセンジャー・サービス" "\r\n"
    "<コンピュータ名>         06       UNIQUE    RASサーバ・サービス" "\r\n"
    "<コンピュータ名>         1F       UNIQUE    NetDDEサービス" "\r\n"
    "<コンピュータ名>         20       UNIQUE    ファイル・サーバ・サービス" "\r\n"
    "<コンピュータ名>         21       UNIQUE    RASクライアント・サービス" "\r\n"
    "<コンピュータ名>         22       UNIQUE    Microsoft Exchange Interchange" "\r\n"
    "<コンピュータ名>         23       UNIQUE    Microsoft Exchangeストア" "\r\n"
    "<コンピュータ名>         24       UNIQUE    Microsoft Exchange Directory" "\r\n"
    "<コンピュータ名>         30       UNIQUE    Modem Sharing Server Service" "\r\n"
    "<コンピュータ名>         31       UNIQUE    Modem Sharing Client Service" "\r\n"
    "<コンピュータ名>         43       UNIQUE    SMS Client Remote Control" "\r\n"
    "<コンピュータ名>         44       UNIQUE    SMS Administrators Remote Control Tool" "\r\n"
    "<コンピュータ名>         45       UNIQUE    SMS Clients Remote Chat" "\r\n"
    "<コンピュータ名>         46       UNIQUE    SMS Clients Remote Transfer" "\r\n"
    "<コンピュータ名>         4C       UNIQUE    DEC Pathworks TCPIP service on Windows NT" "\r\n"
    "<コンピュータ名>         52       UNIQUE    DEC Pathworks TCPIP service on Windows NT" "\r\n"
    "<コンピュータ名>         87       UNIQUE    Microsoft Exchange MTA" "\r\n"
    "<コンピュータ名>         6A       UNIQUE    Microsoft Exchange IMC" "\r\n"
    "<コンピュータ名>         BE       UNIQUE    Network Monitor Agent" "\r\n"
    "<コンピュータ名>         BF       UNIQUE    Network Monitor Application";

constexpr char kLowerText[] =
    "<ユーザ名>               03       UNIQUE    メッセンジャー・サービス" "\r\n"
    "<ドメイン名>               00       GROUP     ドメイン名" "\r\n"
    "<ドメイン名>               1B       UNIQUE    ドメイン・マスタ・ブラウザ" "\r\n"
    "<ドメイン名>               1C       GROUP     ドメイン・コントローラ" "\r\n"
    "<ドメイン名>               1D       UNIQUE    マスタ・ブラウザ" "\r\n"
    "<ドメイン名>               1E       GROUP     Browser Service Elections" "\r\n"
    "INet~Services             1C       GROUP     IIS（Internet Information Services）" "\r\n"
    "IS~<コンピュータ名>     00       UNIQUE     IIS（Internet Information Services）" "\r\n"
    "<コンピュータ名>         [2B]     UNIQUE    Lotus Notes Server Service" "\r\n"
    "IRISMULTICAST         [2F]     GROUP     Lotus Notes" "\r\n"
    "IRISNAMESERVER      [33]     GROUP     Lotus Notes" "\r\n"
    "Forte_$ND800ZA         [20]     UNIQUE    DCA IrmaLan Gateway Server Service";

// clang-format on

}  // namespace

const QString& NameReferenceUpperText() {
    static const QString text = QString::fromUtf8(kUpperText);
    return text;
}

const QString& NameReferenceLowerText() {
    static const QString text = QString::fromUtf8(kLowerText);
    return text;
}

}  // namespace basNetBios
