// The four output forms as the user reads them, from real decoded answers, and standard
// output that fails part-way.

#include "report/output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <cmath>
#include <random>

#include "host_json_oracle.h"
#include "nbns/node_status_decoder.h"
#include "support/nbns_datagram.h"

namespace {

using cli::HostResult;
using cli::Outcome;
using nbns_test::Bytes;
using nbns_test::entry;

constexpr std::uint32_t kAddress = 0xC0000207;  // 192.0.2.7

// A host with an alias, a logged-on user whose name is in kanji (CP932 93 FA 96 7B), a
// name in conflict while deregistering, a permanent group name and an adapter address.
Bytes aliasHostAnswer() {
    Bytes statistics = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    statistics.resize(46, 0);
    const Bytes kanjiUser = {0x93, 0xFA, 0x96, 0x7B, 'P', 'C'};
    return nbns_test::answer(
        {},
        {entry("HOST01", 0x00, 0x0400), entry("FILES", 0x00, 0x0400),
         entry({reinterpret_cast<const char*>(kanjiUser.data()), 6}, 0x03, 0x0400),
         entry("HOST01", 0x20, 0x1C00), entry("LABGROUP", 0x00, 0x8600)},
        statistics);
}

HostResult answered(const Bytes& datagram) {
    HostResult host;
    host.address = kAddress;
    host.reply = nbns::DecodeNodeStatus(datagram);
    host.outcome = host.reply.ok() ? Outcome::Answered : Outcome::Malformed;
    host.detail = nbns::FaultText(host.reply.fault);
    host.requests = 1;
    host.transactionId = 0x3039;
    return host;
}

HostResult silent(std::uint32_t address) {
    HostResult host;
    host.address = address;
    host.outcome = Outcome::NoReply;
    host.requests = 2;
    return host;
}

// A name-table answer whose NUM_NAMES claims 6 entries where 2 and the statistics are.
Bytes overClaimingAnswer() {
    Bytes bytes = nbns_test::answer({}, {entry("PC1", 0x00, 0x0400), entry("WG", 0x00, 0x8400)},
                                    nbns_test::statistics());
    bytes[56] = 6;
    return bytes;
}

// The writers' output, as the file a redirection would make holds it.
QString render(cli::OutputFormat format, const std::vector<HostResult>& hosts,
               cli::MacFormat mac = cli::MacFormat::Colon,
               cli::UseLanguage uses = cli::UseLanguage::Japanese) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    cli::OutputSink sink(file.handle());
    cli::OutputSettings settings;
    settings.mac = mac;
    settings.uses = uses;
    settings.hostName = [](std::uint32_t address) {
        return address == kAddress ? QStringLiteral("fileserver") : QString();
    };
    // The registry's part is its own test's; here only where the writers put a vendor.
    settings.vendor = [](const QString& digits) {
        return digits == u"001A2B3C4D5E" ? QStringLiteral("Ayecom Technology") : QString();
    };
    const auto writer = cli::makeWriter(format, sink, settings);
    for (const HostResult& host : hosts) {
        EXPECT_TRUE(writer->write(host));
    }
    EXPECT_TRUE(writer->finish());
    QFile back(file.fileName());
    EXPECT_TRUE(back.open(QIODevice::ReadOnly));
    return QString::fromUtf8(back.readAll());
}

// A host whose answer came to its fourth request, 1234.6 ms after the first.
HostResult answeredLate(const Bytes& datagram) {
    HostResult host = answered(datagram);
    host.requests = 4;
    host.rttMs = 1234.6;
    host.replyMs = 312.2;
    return host;
}

TEST(TableOutput, ColumnsLineUpUnderTheirHeaderAlsoWithKanjiAndEveryStateShows) {
    const QString table = render(cli::OutputFormat::Table, {answeredLate(aliasHostAnswer())});
    EXPECT_EQ(table.toStdString(),
              "192.0.2.7 (fileserver)  answered\n"
              "  Computer name: HOST01   Workgroup: LABGROUP   User: 日本PC   MAC: "
              "00:1a:2b:3c:4d:5e (Ayecom Technology)\n"
              "  Aliases: FILES\n"
              "  Transaction 12345, opcode 0, rcode 0, flags AA, TTL 0, 5 names\n"
              "  Round trip: 1235 ms from the first request, 312 ms from the last of 4\n"
              "  Name                  Type    Status                         Node  Use\n"
              "  HOST01          <00>  UNIQUE  Active                         B     "
              "ワークステーション・サービス\n"
              "  FILES           <00>  UNIQUE  Active                         B     "
              "ワークステーション・サービス\n"
              "  日本PC          <03>  UNIQUE  Active                         B     "
              "メッセンジャー・サービス\n"
              "  HOST01          <20>  UNIQUE  Active Conflict Deregistering  B     "
              "ファイル・サーバ・サービス\n"
              "  LABGROUP        <00>  GROUP   Active Permanent               B     ドメイン名\n"
              "\n");
}

// Outside a Japanese locale the uses are English; the names stay as they are.
TEST(TableOutput, UsesInEnglish) {
    const QString table = render(cli::OutputFormat::Table, {answered(aliasHostAnswer())},
                                 cli::MacFormat::Colon, cli::UseLanguage::English);
    EXPECT_TRUE(table.endsWith(
        QStringLiteral("  HOST01          <00>  UNIQUE  Active                         B     "
                       "Workstation Service\n"
                       "  FILES           <00>  UNIQUE  Active                         B     "
                       "Workstation Service\n"
                       "  日本PC          <03>  UNIQUE  Active                         B     "
                       "Messenger Service\n"
                       "  HOST01          <20>  UNIQUE  Active Conflict Deregistering  B     "
                       "File Server Service\n"
                       "  LABGROUP        <00>  GROUP   Active Permanent               B     "
                       "Domain Name\n\n")))
        << table.toStdString();
}

TEST(TableOutput, MalformedAnswerShowsWhyAndWhatWasDecoded) {
    const QString table = render(cli::OutputFormat::Table, {answered(overClaimingAnswer())});
    EXPECT_TRUE(table.startsWith(
        QStringLiteral("192.0.2.7 (fileserver)  malformed (NUM_NAMES entries do not fit)\n"
                       "  Computer name: PC1   Workgroup: WG   User: -   MAC: not reported\n"
                       "  Note: NUM_NAMES claims 6 entries, the data holds 2 and the "
                       "statistics\n")))
        << table.toStdString();
    EXPECT_EQ(table.count(QStringLiteral("<00>")), 2) << "no entry made of statistics bytes";
}

TEST(TableOutput, LateAnswerOfAHostWithoutReply) {
    HostResult late = silent(kAddress);
    late.lateReplyMs = 1480.4;
    EXPECT_EQ(render(cli::OutputFormat::Table, {late, silent(kAddress + 1)}).toStdString(),
              "192.0.2.7 (fileserver)  no_reply\n"
              "  Late answer: 1480 ms after the first request, past the deadline\n"
              "\n"
              "192.0.2.8  no_reply\n"
              "\n");
}

TEST(SummaryOutput, OneLinePerHostWithAliasesReasonsNotesAndRoundTrips) {
    Bytes shortStatistics =
        nbns_test::answer({}, {entry("PC2", 0x00, 0x0400)}, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    HostResult first = answered(aliasHostAnswer());
    first.rttMs = 0.314;
    HostResult second = answered(shortStatistics);
    second.address = kAddress + 1;
    second.rttMs = 4.26;
    HostResult late = silent(kAddress + 3);
    late.lateReplyMs = 1480.4;
    const QString summary =
        render(cli::OutputFormat::Summary,
               {first, second, answeredLate(overClaimingAnswer()), silent(kAddress + 2), late});
    EXPECT_EQ(summary.toStdString(),
              "192.0.2.7       HOST01           LABGROUP         日本PC           "
              "00:1a:2b:3c:4d:5e  FILES            <server>  (rtt 0.31 ms)\n"
              "192.0.2.8       PC2              -                -                "
              "00:1a:2b:3c:4d:5e  -                -  (note: statistics cut short: 6 of 46 "
              "bytes)  (rtt 4.3 ms)\n"
              "192.0.2.7       PC1              WG               -                -"
              "                  -                -  (malformed: NUM_NAMES entries do not fit: "
              "NUM_NAMES claims "
              "6 entries, the data holds 2 and the statistics)  (rtt 1235 ms)\n"
              "192.0.2.9       (no_reply)\n"
              "192.0.2.10      (no_reply, late answer after 1480 ms)\n");
}

struct MacCase {
    const char* label;
    cli::MacFormat format;
    const char* shown;
};

class MacFormatTest : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacFormatTest, EveryTextFormShowsTheChosenFormAndJsonTheDigits) {
    const MacCase& c = GetParam();
    const std::vector<HostResult> hosts{answered(aliasHostAnswer())};
    for (const auto format :
         {cli::OutputFormat::Table, cli::OutputFormat::Summary, cli::OutputFormat::Csv}) {
        EXPECT_TRUE(render(format, hosts, c.format).contains(QLatin1StringView(c.shown)))
            << static_cast<int>(format);
    }
    EXPECT_TRUE(render(cli::OutputFormat::Json, hosts, c.format)
                    .contains(QLatin1StringView(R"("mac":"001A2B3C4D5E")")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacFormatTest,
    ::testing::Values(MacCase{"ColonAsNbtscan", cli::MacFormat::Colon, "00:1a:2b:3c:4d:5e"},
                      MacCase{"DashAsNmblookup", cli::MacFormat::Dash, "00-1A-2B-3C-4D-5E"},
                      MacCase{"PlainAsTheWindow", cli::MacFormat::Plain, "001A2B3C4D5E"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(CsvOutput, HeaderOnceAndEveryStateBitHostNameAndAliases) {
    const QStringList rows =
        render(cli::OutputFormat::Csv, {answered(aliasHostAnswer()), silent(kAddress + 2)})
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[0], QStringLiteral("address,host,outcome,detail,note,computer_name,aliases,"
                                      "workgroup,user,mac,name,suffix,type,status,node_type,flags,"
                                      "description,vendor,answered_from,addresses"));
    EXPECT_EQ(rows[4], QStringLiteral("192.0.2.7,fileserver,answered,,,HOST01,FILES,LABGROUP,"
                                      "日本PC,00:1a:2b:3c:4d:5e,HOST01,<20>,UNIQUE,"
                                      "Active Conflict Deregistering,B,0x1c00,"
                                      "ファイル・サーバ・サービス,Ayecom Technology,,"));
    EXPECT_EQ(rows[6], QStringLiteral("192.0.2.9,,no_reply,,,,,,,,,,,,,,,,,"));
}

TEST(JsonOutput, HostNameAliasesNoteAndMac) {
    const QStringList lines =
        render(cli::OutputFormat::Json, {answered(aliasHostAnswer()), silent(kAddress + 2)})
            .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject host = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(host[u"host"].toString(), QStringLiteral("fileserver"));
    EXPECT_EQ(host[u"computer_name"].toString(), QStringLiteral("HOST01"));
    EXPECT_EQ(host[u"aliases"].toArray(), QJsonArray{QStringLiteral("FILES")});
    EXPECT_EQ(host[u"user"].toString(), QStringLiteral("日本PC"));
    EXPECT_EQ(host[u"mac"].toString(), QStringLiteral("001A2B3C4D5E"));
    EXPECT_TRUE(host[u"note"].isNull());
    EXPECT_TRUE(host[u"names"][3][u"conflict"].toBool());
    const QJsonObject none = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_TRUE(none[u"host"].isNull());
    EXPECT_EQ(none[u"aliases"].toArray(), QJsonArray{});
    EXPECT_EQ(host[u"vendor"].toString(), QStringLiteral("Ayecom Technology"));
    EXPECT_TRUE(none[u"vendor"].isNull());
    // Asked for only with --addresses, and answered only by another address of a host.
    for (const char* key : {"addresses", "addresses_problem", "answered_from"}) {
        EXPECT_TRUE(host[QLatin1StringView(key)].isNull()) << key;
    }
}

// A record field the decoder never read is null, not a 0 the host did not send: here the
// record is of type NB, so its RDATA, NUM_NAMES byte 6 included, is not read.
TEST(JsonOutput, RecordFieldsNotReadAreNull) {
    const Bytes wrongType = nbns_test::answer({.type = 0x0020}, 6, {}, nbns_test::statistics());
    const QJsonObject host =
        QJsonDocument::fromJson(render(cli::OutputFormat::Json, {answered(wrongType)}).toUtf8())
            .object();
    EXPECT_EQ(host[u"fault"].toString(), QStringLiteral("wrong_type"));
    const QJsonObject record = host[u"record"].toObject();
    EXPECT_EQ(record[u"type"].toInt(), 0x20);
    EXPECT_EQ(record[u"class"].toInt(), 1);
    EXPECT_EQ(record[u"rdlength"].toInt(), 47);
    EXPECT_TRUE(record[u"num_names"].isNull());
    EXPECT_TRUE(host[u"statistics"].isNull());
    const QJsonObject cut =
        QJsonDocument::fromJson(
            render(cli::OutputFormat::Json, {answered(nbns_test::cut(wrongType, 49))}).toUtf8())
            .object();
    EXPECT_EQ(cut[u"record"].toObject(), (QJsonObject{{"type", 0x20},
                                                      {"class", QJsonValue::Null},
                                                      {"ttl", QJsonValue::Null},
                                                      {"rdlength", QJsonValue::Null},
                                                      {"num_names", QJsonValue::Null}}));
}

TEST(JsonOutput, RoundTripsFromTheFirstAndLastRequestAndLateAnswers) {
    HostResult refused = silent(kAddress + 1);
    refused.outcome = Outcome::Refused;
    refused.rttMs = 2.5;
    refused.replyMs = 2.5;
    HostResult late = silent(kAddress + 2);
    late.lateReplyMs = 1480.25;
    const QStringList lines = render(cli::OutputFormat::Json, {answeredLate(aliasHostAnswer()),
                                                               refused, late, silent(kAddress + 3)})
                                  .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    struct Expected {
        QJsonValue rtt, reply, late;
    };
    const QJsonValue null(QJsonValue::Null);
    const Expected expected[] = {
        {1234.6, 312.2, null}, {2.5, 2.5, null}, {null, null, 1480.25}, {null, null, null}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject host = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        // Every key is always there, null where the host gave none.
        ASSERT_TRUE(host.contains(u"rtt_ms") && host.contains(u"late_reply_ms"));
        EXPECT_EQ(host[u"rtt_ms"], expected[i].rtt);
        EXPECT_EQ(host[u"reply_ms"], expected[i].reply);
        EXPECT_EQ(host[u"late_reply_ms"], expected[i].late);
    }
}

// What a host answered to its NAME QUERY, and an answer that came from another of its
// addresses, in the forms that show them.
TEST(TextOutput, RegisteredAddressesAndAnswerFromAnotherAddress) {
    HostResult multihomed = answered(aliasHostAnswer());
    multihomed.answeredFrom = kAddress + 1;
    multihomed.registered = cli::RegisteredAddresses{{kAddress, kAddress + 1, 0xC6336401}, {}};
    HostResult refusing = answered(overClaimingAnswer());
    refusing.address = kAddress + 4;
    refusing.registered = cli::RegisteredAddresses{{}, QStringLiteral("name not found")};

    const QString table = render(cli::OutputFormat::Table, {multihomed, refusing});
    EXPECT_TRUE(
        table.startsWith(QStringLiteral("192.0.2.7 (fileserver)  answered\n"
                                        "  Answered from 192.0.2.8, another address of this host\n"
                                        "  Computer name: HOST01 ")))
        << table.toStdString();
    EXPECT_TRUE(table.contains(
        QStringLiteral("  Addresses: 192.0.2.7, 192.0.2.8, 198.51.100.1\n\n192.0.2.11  malformed")))
        << table.toStdString();
    EXPECT_TRUE(table.endsWith(QStringLiteral("  Addresses: none (name not found)\n\n")))
        << table.toStdString();

    const QStringList lines =
        render(cli::OutputFormat::Json, {multihomed, refusing}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(first[u"answered_from"].toString(), QStringLiteral("192.0.2.8"));
    EXPECT_EQ(first[u"addresses"].toArray(),
              (QJsonArray{QStringLiteral("192.0.2.7"), QStringLiteral("192.0.2.8"),
                          QStringLiteral("198.51.100.1")}));
    EXPECT_TRUE(first[u"addresses_problem"].isNull());
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(second[u"addresses"].toArray(), QJsonArray{});
    EXPECT_EQ(second[u"addresses_problem"].toString(), QStringLiteral("name not found"));

    const QStringList rows = render(cli::OutputFormat::Csv, {multihomed})
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows[1].endsWith(
        QStringLiteral(",Ayecom Technology,192.0.2.8,\"192.0.2.7,192.0.2.8,198.51.100.1\"")))
        << rows[1].toStdString();
}

// Lines that go into /etc/hosts and lmhosts as they are: the computer name with its
// aliases, #PRE, #DOM for a domain controller; a host without an answer adds nothing.
TEST(HostFileOutput, AnsweringHostsOnly) {
    Bytes statistics = nbns_test::statistics();
    const HostResult controller =
        answered(nbns_test::answer({},
                                   {entry("DC01", 0x00, 0x0400), entry("DC01-ALIAS", 0x00, 0x0400),
                                    entry("CORP", 0x00, 0x8400), entry("CORP", 0x1C, 0x8400)},
                                   statistics));
    HostResult malformed = answered(overClaimingAnswer());
    malformed.address = kAddress + 3;
    const std::vector<HostResult> hosts{controller, silent(kAddress + 1), malformed};
    EXPECT_EQ(render(cli::OutputFormat::Hosts, hosts).toStdString(),
              "192.0.2.7\tDC01\tDC01-ALIAS\n");
    EXPECT_EQ(render(cli::OutputFormat::Lmhosts, hosts).toStdString(),
              "192.0.2.7\tDC01\t#PRE\t#DOM:CORP\n"
              "192.0.2.7\tDC01-ALIAS\t#PRE\n");
}

// The JSON line the program writes against what QJsonDocument makes of hostJson, byte for
// byte, once DEL, the C1 controls and the controls of text direction (which QJsonDocument
// writes as they are) are escaped as \u00XX: first hosts chosen for what JSON must escape
// or tell apart, then answers with bytes changed at random and texts of random UTF-16 code
// units (lone surrogates included).
TEST(JsonOutput, LineIsByteForByteWhatQJsonDocumentWrites) {
    const auto reference = [](const HostResult& host, const cli::OutputSettings& settings) {
        const QString text = QString::fromUtf8(
            QJsonDocument(cli::hostJson(host, settings)).toJson(QJsonDocument::Compact));
        QString escaped;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool acting = u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0x061C ||
                                u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
                                (u >= 0x2066 && u <= 0x2069);
            escaped +=
                acting ? QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')) : QString(c);
        }
        return escaped.toUtf8() + '\n';
    };
    const auto ours = [](const HostResult& host, const cli::OutputSettings& settings) {
        std::string line = "kept";  // appended to, never replaced
        cli::writeHostJson(line, host, settings);
        return QByteArray::fromStdString(line.substr(4));
    };
    QString hostName;
    cli::OutputSettings settings;
    settings.hostName = [&hostName](std::uint32_t) { return hostName; };

    struct Case {
        const char* name;
        HostResult host;
        QString hostName;
    };
    HostResult refused = silent(kAddress);
    refused.outcome = Outcome::Refused;
    refused.detail = QStringLiteral("ICMP port unreachable");
    refused.replyMs = 0.123456789;
    refused.rttMs = 150.123456789;
    HostResult late = silent(kAddress);
    late.lateReplyMs = 1480.0625;
    HostResult odd = answered(nbns_test::answer(
        {}, {entry("Q\"B\\S\x7f", 0x00, 0x0400), entry("T\tN\nR\rF\fB\b", 0x20, 0x0400)},
        nbns_test::statistics()));
    odd.replyMs = 1e-7;
    HostResult large = answered(aliasHostAnswer());
    large.replyMs = 12345678901234567890.0;
    large.detail = QStringLiteral("\x01\x1f") + QChar(0xD800) + QStringLiteral("x") +
                   QChar(0xDC00) + QString(QChar(0xD83D)) + QChar(0xDE00) + QChar(0xFFFF);
    const Bytes oddBytes = {'E', 'V',  'I',  'L',  '\n', 'H',  'O', 'S',
                            'T', 0x00, 0x1B, 0x7F, 0x81, 0xFF, 0xA1};
    HostResult oddNames = answered(nbns_test::answer(
        {},
        {entry({reinterpret_cast<const char*>(oddBytes.data()), oddBytes.size()}, 0x00, 0x0400),
         entry("<00> UNIQUE", 0x00, 0x0400), entry({"PC1\0\0\0", 6}, 0x03, 0x0400),
         entry("\x01\x02__MSBROWSE__\x02", 0x01, 0x8400)},
        nbns_test::statistics()));
    HostResult acting = answered(
        nbns_test::answer({}, {entry("\x7f\x81\x9b", 0x00, 0x0400)}, nbns_test::statistics()));
    acting.detail = QStringLiteral("a\u009bb\u202ec\u2066d\u061ce\u200ff");
    const Case cases[] = {
        {"DEL, C1 and the controls of text direction", acting, QStringLiteral("\u202e")},
        {"answer with kanji, alias, statistics", answered(aliasHostAnswer()),
         QStringLiteral("fileserver")},
        {"names of control, NUL and high bytes, and one that reads like a suffix", oddNames, {}},
        {"malformed answer", answered(overClaimingAnswer()), {}},
        {"no reply", silent(kAddress + 1), {}},
        {"no reply with a late answer", late, {}},
        {"refused with a fraction of a millisecond", refused, QStringLiteral("h\"o\\st")},
        {"names with quotes, backslash, DEL and control characters", odd, {}},
        {"surrogates alone and paired, large number", large, QStringLiteral("日本")},
    };
    for (const Case& c : cases) {
        for (const auto uses : {cli::UseLanguage::Japanese, cli::UseLanguage::English}) {
            SCOPED_TRACE(c.name);
            hostName = c.hostName;
            settings.uses = uses;
            EXPECT_EQ(ours(c.host, settings), reference(c.host, settings));
        }
    }

    std::mt19937 random(12);
    const Bytes base = aliasHostAnswer();
    const auto randomText = [&random] {
        QString text;
        for (std::size_t n = random() % 6; n > 0; --n) {
            text += QChar(
                static_cast<char16_t>(random() % 4 == 0 ? random() % 0x80 : random() % 0x10000));
        }
        return text;
    };
    constexpr Outcome kOutcomes[] = {Outcome::Answered, Outcome::NoReply, Outcome::Unreachable,
                                     Outcome::Refused, Outcome::Malformed};
    int differing = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes datagram = base;
        for (std::size_t flips = random() % 8; flips > 0; --flips) {
            datagram[random() % datagram.size()] = static_cast<std::uint8_t>(random());
        }
        datagram.resize(datagram.size() - random() % 40);
        HostResult host = answered(datagram);
        host.address = static_cast<std::uint32_t>(random());
        host.outcome = kOutcomes[random() % std::size(kOutcomes)];
        host.detail = randomText();
        host.requests = static_cast<int>(random() % 7);
        host.transactionId = static_cast<std::uint16_t>(random());
        host.replyMs =
            std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 80) - 60);
        host.rttMs =
            std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 80) - 60);
        if (random() % 2 == 0) {
            host.lateReplyMs =
                std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 80) - 60);
        }
        hostName = randomText();
        if (ours(host, settings) != reference(host, settings)) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

// A file that can take only so many bytes (RLIMIT_FSIZE: writes past it fail with EFBIG):
// the record that fits stays, the one cut short is taken off again, and nothing more is
// written; written at once, the failing record tells, gathered, the flush does.
TEST(OutputSink, PartialRecordIsCutOffAndTheErrorKept) {
    struct Case {
        const char* name;
        bool buffered;
        std::vector<bool> writes;  // what each write returns
        bool flushed;
    };
    const Case cases[] = {
        {"each record at once", false, {true, false, false}, false},
        {"records gathered", true, {true, true, true}, false},
    };
    ::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit small = before;
        small.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        cli::OutputSink sink(file.handle());
        sink.setBuffered(c.buffered);
        const QString record = QString(59, u'a') + u'\n';
        std::vector<bool> writes;
        writes.push_back(sink.write(record));
        writes.push_back(sink.write(record));
        writes.push_back(sink.write(QStringLiteral("b\n")));
        const bool flushed = sink.flush();
        ::setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(flushed, c.flushed);
        EXPECT_TRUE(sink.failed());
        EXPECT_EQ(sink.error(), QStringLiteral("write error: File too large"));
        QFile back(file.fileName());
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(back.readAll()), record);
    }
}

// Gathered records reach the file only on flush, or once enough have gathered; then whole.
TEST(OutputSink, GatheredRecordsGoOutWholeOnFlushOrWhenMany) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    cli::OutputSink sink(file.handle());
    sink.setBuffered(true);
    const QByteArray record = QByteArray(999, 'x') + '\n';
    ASSERT_TRUE(sink.write(QByteArrayView(record)));
    EXPECT_EQ(file.size(), 0);
    ASSERT_TRUE(sink.flush());
    EXPECT_EQ(file.size(), 1000);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(sink.write(QByteArrayView(record)));
    }
    const qint64 before = QFileInfo(file.fileName()).size();
    EXPECT_GT(before, 1000);
    EXPECT_LT(before, 201000);
    EXPECT_EQ(before % 1000, 0);
    ASSERT_TRUE(sink.flush());
    EXPECT_EQ(QFileInfo(file.fileName()).size(), 201000);
}

}  // namespace
