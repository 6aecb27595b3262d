#include "inventory/scan_diff.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>

#include "report/diff_text.h"
#include "support/qstring_printer.h"

namespace {

using cli::ScanHosts;

ScanHosts hostsOf(const QByteArray& text) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    const cli::ScanFile file = cli::ReadScanFile(buffer);
    EXPECT_EQ(file.problems, QStringList());
    return file.hosts;
}

// JSON lines as the tool writes them, cut to the keys compared, plus keys it may add.
const QByteArray kHost01 =
    R"({"address":"198.18.7.11","outcome":"answered","detail":null,"computer_name":"HOST01","workgroup":"LABGROUP","mac":null,"aliases":[],"names":[)"
    R"({"name":"HOST01","raw_name":"484F535430312020202020202020","suffix":0,"group":false,"state":"Registered"},)"
    R"({"name":"HOST01","raw_name":"484F535430312020202020202020","suffix":32,"group":false,"state":"Registered"},)"
    R"({"name":"LABGROUP","raw_name":"4C414247524F5550202020202020","suffix":0,"group":true,"state":"Registered"}]})";
const QByteArray kHost02 =
    R"({"address":"198.18.7.12","outcome":"answered","computer_name":"HOST02","workgroup":"LABGROUP","mac":"00155d010203","names":[)"
    R"({"name":"HOST02","raw_name":"484F535430322020202020202020","suffix":0,"group":false,"state":"Registered"}]})";
// HOST01 with its names in another order.
const QByteArray kHost01Reordered =
    R"({"address":"198.18.7.11","outcome":"answered","computer_name":"HOST01","workgroup":"LABGROUP","names":[)"
    R"({"name":"LABGROUP","raw_name":"4C414247524F5550202020202020","suffix":0,"group":true,"state":"Registered"},)"
    R"({"name":"HOST01","raw_name":"484F535430312020202020202020","suffix":32,"group":false,"state":"Registered"},)"
    R"({"name":"HOST01","raw_name":"484F535430312020202020202020","suffix":0,"group":false,"state":"Registered"}]})";
const QByteArray kSilent13 = R"({"address":"198.18.7.13","outcome":"no_reply","names":[]})";

QByteArray lines(std::initializer_list<QByteArray> objects) {
    QByteArray text;
    for (const QByteArray& object : objects) {
        text += object + '\n';
    }
    return text;
}

QByteArray replaced(QByteArray text, const QByteArray& before, const QByteArray& after) {
    EXPECT_TRUE(text.contains(before)) << before.toStdString();
    return text.replace(before, after);
}

struct DiffCase {
    const char* label;
    QByteArray previous;
    QByteArray current;
    QStringList text;
};

void PrintTo(const DiffCase& c, std::ostream* out) {
    *out << c.label;
}

class ScanDiff : public testing::TestWithParam<DiffCase> {};

TEST_P(ScanDiff, ReportsOnlyWhatChanged) {
    const auto changes = cli::DiffScans(hostsOf(GetParam().previous), hostsOf(GetParam().current));
    EXPECT_EQ(cli::DiffText(changes), GetParam().text);
    EXPECT_EQ(cli::DiffExitStatus(changes),
              GetParam().text.isEmpty() ? cli::kExitUnchanged : cli::kExitChanged);
    EXPECT_EQ(cli::DiffSummary(changes).isEmpty(), GetParam().text.isEmpty());
}

const QString kChanged11 = QStringLiteral("changed  198.18.7.11     HOST01  ");

INSTANTIATE_TEST_SUITE_P(
    Scans, ScanDiff,
    testing::Values(
        DiffCase{"same_network",
                 lines({kHost01, kHost02, kSilent13}),
                 lines({kHost01, kHost02, kSilent13}),
                 {}},
        DiffCase{"names_in_another_order", lines({kHost01}), lines({kHost01Reordered}), {}},
        DiffCase{
            "name_added",
            lines({kHost02}),
            lines({replaced(
                kHost02, "}]}",
                R"(},{"name":"X","raw_name":"58202020202020202020202020","suffix":3,"group":false,"state":"Registered"}]})")}),
            {QStringLiteral("changed  198.18.7.12     HOST02  name added X<03> UNIQUE")}},
        DiffCase{"host_appeared_after_silence",
                 lines({kHost01, kSilent13}),
                 lines({kHost01, replaced(kHost02, "198.18.7.12", "198.18.7.13")}),
                 {QStringLiteral("new      198.18.7.13     HOST02  workgroup LABGROUP  mac "
                                 "00155D010203")}},
        DiffCase{"host_appeared_first_time",
                 lines({kHost01}),
                 lines({kHost01, kHost02}),
                 {QStringLiteral("new      198.18.7.12     HOST02  workgroup LABGROUP  mac "
                                 "00155D010203")}},
        DiffCase{
            "host_stopped",
            lines({kHost01, kHost02}),
            lines(
                {kHost01,
                 R"({"address":"198.18.7.12","outcome":"refused","detail":"ICMP port unreachable","names":[]})"}),
            {QStringLiteral("gone     198.18.7.12     HOST02  now refused: ICMP port "
                            "unreachable")}},
        DiffCase{"host_silent",
                 lines({kHost01, kHost02}),
                 lines({kHost01, R"({"address":"198.18.7.12","outcome":"no_reply"})"}),
                 {QStringLiteral("gone     198.18.7.12     HOST02  now no reply")}},
        DiffCase{"host_without_line_now",
                 lines({kHost01, kHost02}),
                 lines({kHost01}),
                 {QStringLiteral("gone     198.18.7.12     HOST02  now no reply")}},
        DiffCase{"still_silent_or_refused",
                 lines({kSilent13, R"({"address":"198.18.7.14","outcome":"refused"})"}),
                 lines({R"({"address":"198.18.7.13","outcome":"refused"})",
                        R"({"address":"198.18.7.14","outcome":"no_reply"})"}),
                 {}},
        DiffCase{
            "computer_renamed",
            lines({kHost01}),
            lines({replaced(
                replaced(kHost01, R"("computer_name":"HOST01")", R"("computer_name":"HOST09")"),
                R"({"name":"HOST01","raw_name":"484F535430312020202020202020","suffix":0)",
                R"({"name":"HOST09","raw_name":"484F535430392020202020202020","suffix":0)")}),
            {QStringLiteral("changed  198.18.7.11     HOST09  computer name HOST01 -> HOST09"),
             QStringLiteral("changed  198.18.7.11     HOST09  name added HOST09<00> UNIQUE"),
             QStringLiteral("changed  198.18.7.11     HOST09  name removed HOST01<00> UNIQUE")}},
        DiffCase{"workgroup_changed",
                 lines({kHost01}),
                 lines({replaced(kHost01, R"("workgroup":"LABGROUP")", R"("workgroup":"CORP")")}),
                 {kChanged11 + QStringLiteral("workgroup LABGROUP -> CORP")}},
        DiffCase{"mac_reported_now",
                 lines({kHost01}),
                 lines({replaced(kHost01, R"("mac":null)", R"("mac":"000C290A1B2C")")}),
                 {kChanged11 + QStringLiteral("mac (none) -> 000C290A1B2C")}},
        DiffCase{"mac_in_other_case",
                 lines({kHost02}),
                 lines({replaced(kHost02, "00155d010203", "00155D010203")}),
                 {}},
        DiffCase{
            "name_in_conflict",
            lines({kHost01}),
            lines({replaced(kHost01, R"("suffix":32,"group":false,"state":"Registered")",
                            R"("suffix":32,"group":false,"state":"Name Conflict")")}),
            {kChanged11 + QStringLiteral("name HOST01<20> UNIQUE Registered -> Name Conflict")}},
        DiffCase{
            "name_now_group",
            lines({kHost02}),
            lines({replaced(kHost02, R"("suffix":0,"group":false)", R"("suffix":0,"group":true)")}),
            {QStringLiteral("changed  198.18.7.12     HOST02  name added HOST02<00> GROUP"),
             QStringLiteral("changed  198.18.7.12     HOST02  name removed HOST02<00> UNIQUE")}},
        // The same bytes read in another code page are the same name; without the bytes
        // on one side the texts decide.
        DiffCase{"same_bytes_other_code_page",
                 lines({kHost02}),
                 lines({replaced(kHost02, R"("name":"HOST02")", R"("name":"ＨＯＳＴ02")")}),
                 {}},
        DiffCase{
            "texts_compared_without_bytes",
            lines({kHost02}),
            lines({replaced(replaced(kHost02, R"("raw_name":"484F535430322020202020202020",)", ""),
                            R"("name":"HOST02")", R"("name":"HOST2")")}),
            {QStringLiteral("changed  198.18.7.12     HOST02  name added HOST2<00> UNIQUE"),
             QStringLiteral("changed  198.18.7.12     HOST02  name removed HOST02<00> UNIQUE")}},
        DiffCase{"several_hosts_in_address_order",
                 lines({kSilent13, kHost02}),
                 lines({replaced(kHost02, "198.18.7.12", "198.18.7.13"), kHost01}),
                 {QStringLiteral("new      198.18.7.11     HOST01  workgroup LABGROUP  mac (none)"),
                  QStringLiteral("gone     198.18.7.12     HOST02  now no reply"),
                  QStringLiteral("new      198.18.7.13     HOST02  workgroup LABGROUP  mac "
                                 "00155D010203")}}),
    [](const auto& row) { return std::string(row.param.label); });

// An address the earlier scan had and this one did not ask is not compared; discovery,
// which asks only who answers, reports it as gone.
TEST(ScanDiffCoverage, AddressesNotAskedAreNotCompared) {
    const ScanHosts previous = hostsOf(lines({kHost01, kHost02}));
    const ScanHosts current = hostsOf(lines({kHost01}));
    const auto onlyEleven = [](std::uint32_t address) { return address == 0xC612070B; };
    EXPECT_TRUE(cli::DiffScans(previous, current, onlyEleven).empty());
    const auto everything = [](std::uint32_t) { return true; };
    ASSERT_EQ(cli::DiffScans(previous, current, everything).size(), 1u);
    EXPECT_EQ(cli::DiffScans(previous, current, everything)[0].kind, cli::ChangeKind::Gone);
}

QJsonObject parsed(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(ScanDiffJson, ChangedHostWithBothSides) {
    const auto changes = cli::DiffScans(
        hostsOf(lines({kHost01})),
        hostsOf(
            lines({replaced(replaced(kHost01, R"("workgroup":"LABGROUP")", R"("workgroup":"CORP")"),
                            R"("suffix":32,"group":false,"state":"Registered")",
                            R"("suffix":32,"group":false,"state":"Name Conflict")")})));
    ASSERT_EQ(changes.size(), 1u);
    const QJsonObject json = cli::DiffJson(changes[0]);
    EXPECT_EQ(json.value(QStringLiteral("address")).toString(), QStringLiteral("198.18.7.11"));
    EXPECT_EQ(json.value(QStringLiteral("change")).toString(), QStringLiteral("changed"));
    EXPECT_EQ(json.value(QStringLiteral("fields")).toArray(),
              QJsonArray({QStringLiteral("workgroup"), QStringLiteral("names")}));
    const QJsonObject before = json.value(QStringLiteral("before")).toObject();
    const QJsonObject after = json.value(QStringLiteral("after")).toObject();
    EXPECT_EQ(before.value(QStringLiteral("workgroup")).toString(), QStringLiteral("LABGROUP"));
    EXPECT_EQ(after.value(QStringLiteral("workgroup")).toString(), QStringLiteral("CORP"));
    EXPECT_TRUE(after.value(QStringLiteral("mac")).isNull());
    EXPECT_EQ(after.value(QStringLiteral("names")).toArray().size(), 3);
    EXPECT_EQ(json.value(QStringLiteral("names_added")).toArray(), QJsonArray());
    EXPECT_EQ(json.value(QStringLiteral("names_removed")).toArray(), QJsonArray());
    const QJsonArray stateChanges = json.value(QStringLiteral("names_changed")).toArray();
    ASSERT_EQ(stateChanges.size(), 1);
    EXPECT_EQ(stateChanges[0].toObject(),
              parsed(R"({"name":"HOST01","suffix":32,"suffix_text":"<20>","type":"UNIQUE",)"
                     R"("raw_name":"484F535430312020202020202020",)"
                     R"("state_before":"Registered","state_after":"Name Conflict"})"));
}

TEST(ScanDiffJson, NewAndGoneSides) {
    const auto changes =
        cli::DiffScans(hostsOf(lines({kSilent13, kHost01})),
                       hostsOf(lines({replaced(kHost02, "198.18.7.12", "198.18.7.13")})));
    ASSERT_EQ(changes.size(), 2u);
    const QJsonObject gone = cli::DiffJson(changes[0]);
    EXPECT_EQ(gone.value(QStringLiteral("change")).toString(), QStringLiteral("gone"));
    EXPECT_EQ(
        gone.value(QStringLiteral("before")).toObject().value(QStringLiteral("computer_name")),
        QStringLiteral("HOST01"));
    EXPECT_TRUE(gone.value(QStringLiteral("after")).isNull()) << "this scan has no line for it";
    const QJsonObject appeared = cli::DiffJson(changes[1]);
    EXPECT_EQ(appeared.value(QStringLiteral("change")).toString(), QStringLiteral("new"));
    EXPECT_EQ(appeared.value(QStringLiteral("before")).toObject().value(QStringLiteral("outcome")),
              QStringLiteral("no_reply"));
    EXPECT_EQ(appeared.value(QStringLiteral("after")).toObject().value(QStringLiteral("mac")),
              QStringLiteral("00155D010203"));
    EXPECT_EQ(cli::DiffSummary(changes), QStringLiteral("2 hosts: 1 new, 1 gone, 0 changed"));
}

// A name holding "%1" or "%2" is shown as it is.
TEST(ScanDiff, NamesWithPercentSigns) {
    const auto changes = cli::DiffScans(
        hostsOf(lines({kHost02})),
        hostsOf(lines({replaced(replaced(kHost02, R"("name":"HOST02")", R"("name":"A%1B%2")"),
                                R"("computer_name":"HOST02")", R"("computer_name":"%1%2")")})));
    EXPECT_EQ(cli::DiffText(changes),
              (QStringList{
                  QStringLiteral("changed  198.18.7.12     %1%2  computer name HOST02 -> %1%2")}));
}

// What an earlier file holds is shown as a terminal may show it: an escape sequence that
// would colour the line and set the window's title, a C1 CSI and a right-to-left override
// in the earlier names come out escaped, in every kind of line.
TEST(ScanDiff, StringsOfTheEarlierFileAreEscaped) {
    const QByteArray hostile =
        replaced(replaced(kHost02, R"("computer_name":"HOST02")",
                          R"("computer_name":"\u001b[31mEVIL\u001b]0;pwned\u0007")"),
                 R"("name":"HOST02")", R"("name":"A\u009bB\u202eC")");
    EXPECT_EQ(cli::DiffText(cli::DiffScans(hostsOf(lines({hostile})), hostsOf(lines({kHost02})))),
              (QStringList{QStringLiteral("changed  198.18.7.12     HOST02  computer name "
                                          "\\x1b[31mEVIL\\x1b]0;pwned\\x07 -> HOST02")}));
    const auto gone = cli::DiffScans(hostsOf(lines({hostile})),
                                     hostsOf(lines({replaced(kHost02, "answered", "no_reply")})));
    EXPECT_EQ(cli::DiffText(gone),
              (QStringList{QStringLiteral(
                  "gone     198.18.7.12     \\x1b[31mEVIL\\x1b]0;pwned\\x07  now no reply")}));
    const QByteArray renamed = replaced(hostile, "484F535430322020202020202020", "41");
    EXPECT_EQ(
        cli::DiffText(cli::DiffScans(hostsOf(lines({kHost02})), hostsOf(lines({renamed})))),
        (QStringList{QStringLiteral("changed  198.18.7.12     \\x1b[31mEVIL\\x1b]0;pwned\\x07  "
                                    "computer name HOST02 -> \\x1b[31mEVIL\\x1b]0;pwned\\x07"),
                     QStringLiteral("changed  198.18.7.12     \\x1b[31mEVIL\\x1b]0;pwned\\x07  "
                                    "name added A\\x9bB\\u{202e}C<00> UNIQUE"),
                     QStringLiteral("changed  198.18.7.12     \\x1b[31mEVIL\\x1b]0;pwned\\x07  "
                                    "name removed HOST02<00> UNIQUE")}));
}

}  // namespace
