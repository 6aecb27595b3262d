#include "nbns/name_uses.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace nbns {

namespace {

using enum NameForm;

// clang-format off
constexpr NameUse kUses[] = {
    {Computer, "", 0x00, false, "ワークステーション・サービス", "Workstation Service"},
    {Computer, "", 0x01, false, "メッセンジャー・サービス", "Messenger Service"},
    {Literal, "\x01\x02__MSBROWSE__\x02", 0x01, true, "マスタ・ブラウザ", "Master Browser"},
    {Computer, "", 0x03, false, "メッセンジャー・サービス", "Messenger Service"},
    {Computer, "", 0x06, false, "RASサーバ・サービス", "RAS Server Service"},
    {Computer, "", 0x1F, false, "NetDDEサービス", "NetDDE Service"},
    {Computer, "", 0x20, false, "ファイル・サーバ・サービス", "File Server Service"},
    {Computer, "", 0x21, false, "RASクライアント・サービス", "RAS Client Service"},
    {Computer, "", 0x22, false, "Microsoft Exchange Interchange", "Microsoft Exchange Interchange"},
    {Computer, "", 0x23, false, "Microsoft Exchangeストア", "Microsoft Exchange Store"},
    {Computer, "", 0x24, false, "Microsoft Exchange Directory", "Microsoft Exchange Directory"},
    {Computer, "", 0x30, false, "Modem Sharing Server Service", "Modem Sharing Server Service"},
    {Computer, "", 0x31, false, "Modem Sharing Client Service", "Modem Sharing Client Service"},
    {Computer, "", 0x43, false, "SMS Client Remote Control", "SMS Client Remote Control"},
    {Computer, "", 0x44, false, "SMS Administrators Remote Control Tool", "SMS Administrators Remote Control Tool"},
    {Computer, "", 0x45, false, "SMS Clients Remote Chat", "SMS Clients Remote Chat"},
    {Computer, "", 0x46, false, "SMS Clients Remote Transfer", "SMS Clients Remote Transfer"},
    {Computer, "", 0x4C, false, "DEC Pathworks TCPIP service on Windows NT", "DEC Pathworks TCPIP service on Windows NT"},
    {Computer, "", 0x52, false, "DEC Pathworks TCPIP service on Windows NT", "DEC Pathworks TCPIP service on Windows NT"},
    {Computer, "", 0x87, false, "Microsoft Exchange MTA", "Microsoft Exchange MTA"},
    {Computer, "", 0x6A, false, "Microsoft Exchange IMC", "Microsoft Exchange IMC"},
    {Computer, "", 0xBE, false, "Network Monitor Agent", "Network Monitor Agent"},
    {Computer, "", 0xBF, false, "Network Monitor Application", "Network Monitor Application"},
    {User, "", 0x03, false, "メッセンジャー・サービス", "Messenger Service"},
    {Domain, "", 0x00, true, "ドメイン名", "Domain Name"},
    {Domain, "", 0x1B, false, "ドメイン・マスタ・ブラウザ", "Domain Master Browser"},
    {Domain, "", 0x1C, true, "ドメイン・コントローラ", "Domain Controllers"},
    {Domain, "", 0x1D, false, "マスタ・ブラウザ", "Master Browser"},
    {Domain, "", 0x1E, true, "Browser Service Elections", "Browser Service Elections"},
    {Literal, "INet~Services", 0x1C, true, "IIS（Internet Information Services）", "IIS (Internet Information Services)"},
    {Prefix, "IS~", 0x00, false, "IIS（Internet Information Services）", "IIS (Internet Information Services)"},
    {Computer, "", 0x2B, false, "Lotus Notes Server Service", "Lotus Notes Server Service"},
    {Literal, "IRISMULTICAST", 0x2F, true, "Lotus Notes", "Lotus Notes"},
    {Literal, "IRISNAMESERVER", 0x33, true, "Lotus Notes", "Lotus Notes"},
    {Literal, "Forte_$ND800ZA", 0x20, false, "DCA IrmaLan Gateway Server Service", "DCA IrmaLan Gateway Server Service"},
};
// clang-format on

// 3 for the whole name spelt out, 2 for a matching prefix, 1 for a form that the name
// fits, 0 for one it does not fit, -1 for no match.
int matchScore(const NameUse& use, std::span<const std::uint8_t> trimmed, bool machineName) {
    const auto literal =
        std::span(reinterpret_cast<const std::uint8_t*>(use.literal), std::strlen(use.literal));
    switch (use.form) {
        case Literal:
            return std::ranges::equal(trimmed, literal) ? 3 : -1;
        case Prefix:
            return trimmed.size() >= literal.size() &&
                           std::ranges::equal(trimmed.first(literal.size()), literal)
                       ? 2
                       : -1;
        case Computer:
            return machineName ? 1 : 0;
        case User:
            return machineName ? 0 : 1;
        case Domain:
            return 1;
    }
    return -1;
}

}  // namespace

std::span<const NameUse> NameUses() {
    return kUses;
}

const NameUse* DescribeName(const NameEntry& name, bool machineName) {
    const std::span<const std::uint8_t> trimmed = name.trimmed();
    machineName = machineName && !trimmed.empty();
    const NameUse* best = nullptr;
    int bestScore = -1;
    for (const NameUse& use : kUses) {
        if (use.suffix != name.suffix || use.group != name.group()) {
            continue;
        }
        if (const int score = matchScore(use, trimmed, machineName); score > bestScore) {
            best = &use;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace nbns
