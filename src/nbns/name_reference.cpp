#include "nbns/name_reference.h"

#include <QRegularExpression>
#include <optional>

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

// The suffix appears as "00" or, for names outside Microsoft's own list, as "[2B]".
std::optional<std::uint8_t> parseSuffix(QString field) {
    if (field.startsWith(u'[') && field.endsWith(u']')) {
        field = field.mid(1, field.size() - 2);
    }
    bool ok = false;
    const uint value = field.toUInt(&ok, 16);
    if (!ok || field.size() != 2) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

const QString& NameReferenceUpperText() {
    static const QString text = QString::fromUtf8(kUpperText);
    return text;
}

const QString& NameReferenceLowerText() {
    static const QString text = QString::fromUtf8(kLowerText);
    return text;
}

std::vector<NameReferenceEntry> ParseNameReference(const QString& text) {
    // Name, suffix and type hold no spaces; the use is the rest of the line.
    static const QRegularExpression line(QStringLiteral("^(\\S+) +(\\S+) +(\\S+) +(.+)$"));
    std::vector<NameReferenceEntry> entries;
    for (const QString& row : text.split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch match = line.match(row);
        if (!match.hasMatch()) {
            continue;
        }
        const std::optional<std::uint8_t> suffix = parseSuffix(match.captured(2));
        if (!suffix) {
            continue;
        }
        entries.push_back(
            {match.captured(1), *suffix, match.captured(3) == u"GROUP", match.captured(4)});
    }
    return entries;
}

const std::vector<NameReferenceEntry>& NameReferenceEntries() {
    static const std::vector<NameReferenceEntry> entries = [] {
        std::vector<NameReferenceEntry> all = ParseNameReference(NameReferenceUpperText());
        const std::vector<NameReferenceEntry> lower = ParseNameReference(NameReferenceLowerText());
        all.insert(all.end(), lower.begin(), lower.end());
        return all;
    }();
    return entries;
}

}  // namespace basNetBios
