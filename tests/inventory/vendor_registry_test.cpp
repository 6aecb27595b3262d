#include "inventory/vendor_registry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/qstring_printer.h"

namespace {

using cli::VendorRegistry;

const QString kFixture = QStringLiteral(NORVEX_CLI_TEST_DATA "/ieee-data");
const QString kOuiOnly = QStringLiteral(NORVEX_CLI_TEST_DATA "/ieee-data-oui-only");
const QString kMissing = QStringLiteral(NORVEX_CLI_TEST_DATA "/no-such-directory");

struct Warnings {
    QStringList texts;
    VendorRegistry::WarningSink sink() {
        return [this](const QString& text) { texts.append(text); };
    }
};

struct LookupCase {
    const char* label;
    const char* mac;
    const char* vendor;  // "" for none
};

class VendorLookup : public testing::TestWithParam<LookupCase> {};

// The fixture holds the registries' real quirks: CRLF line ends, quoted names with commas
// and doubled quotes, a trailing space after a name, an address running over two lines,
// a block split into smaller ones, records that are no assignment.
TEST_P(VendorLookup, NamesTheMostSpecificBlock) {
    Warnings warnings;
    VendorRegistry registry(kFixture, warnings.sink());
    EXPECT_EQ(registry.vendorOf(QString::fromLatin1(GetParam().mac)),
              QString::fromUtf8(GetParam().vendor));
    EXPECT_TRUE(warnings.texts.isEmpty()) << warnings.texts.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, VendorLookup,
    testing::Values(
        LookupCase{"large_block", "00155D010203", "Microsoft Corporation"},
        LookupCase{"lower_case_digits", "000c29aabbcc", "VMware, Inc."},
        LookupCase{"doubled_quotes", "001EFC000001", "JSC \"MASSA-K\""},
        LookupCase{"trailing_space_dropped", "2429FE000001", "KYOCERA Corporation"},
        LookupCase{"small_block_before_medium_and_large", "70B3D5F2F123", "TELEPLATFORMS"},
        LookupCase{"medium_block_before_large", "70B3D5F00000", "Medium Block GmbH"},
        LookupCase{"large_block_of_the_split", "70B3D5000000", "IEEE Registration Authority"},
        LookupCase{"iab_block", "0050C27D5001", "DEUTA-WERKE GmbH"},
        LookupCase{"name_before_multiline_address", "ABCDEF000000", "Multiline Address Ltd"},
        LookupCase{"line_inside_quoted_address", "0A0B0C000000", ""},
        LookupCase{"assignment_with_bad_digits", "0G0000000000", ""},
        LookupCase{"assignment_without_organization", "123456000000", ""},
        LookupCase{"unassigned", "001234000000", ""}, LookupCase{"header_record", "4173736967", ""},
        LookupCase{"all_zero", "000000000000", ""}, LookupCase{"empty", "", ""},
        LookupCase{"eleven_digits", "00155D01020", ""},
        LookupCase{"thirteen_digits", "00155D0102030", ""},
        LookupCase{"hex_prefix", "0x155D010203", ""}, LookupCase{"sign", "+0155D010203", ""},
        LookupCase{"not_hex", "00155D01020G", ""}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(VendorRegistry, ReadsNothingUntilANonZeroMacIsLookedUp) {
    Warnings warnings;
    VendorRegistry missing(kMissing, warnings.sink());
    EXPECT_EQ(missing.vendorOf(QStringLiteral("000000000000")), QString());
    EXPECT_EQ(missing.vendorOf(QString()), QString());
    EXPECT_TRUE(warnings.texts.isEmpty()) << "no file was needed yet";

    VendorRegistry present(kFixture);
    present.vendorOf(QStringLiteral("000000000000"));
    EXPECT_EQ(present.assignmentCount(), 0u);
    EXPECT_EQ(present.vendorOf(QStringLiteral("00155D010203")),
              QStringLiteral("Microsoft Corporation"));
    EXPECT_EQ(present.assignmentCount(), 9u);
}

TEST(VendorRegistry, MissingFilesGiveNoVendorAndOneWarning) {
    Warnings warnings;
    VendorRegistry registry(kMissing, warnings.sink());
    for (const char* mac : {"00155D010203", "000C29AABBCC", "70B3D5F2F123"}) {
        EXPECT_EQ(registry.vendorOf(QString::fromLatin1(mac)), QString()) << mac;
    }
    ASSERT_EQ(warnings.texts.size(), 1);
    const QString& text = warnings.texts.front();
    EXPECT_TRUE(text.startsWith(QStringLiteral("MAC vendors unknown: cannot read ")))
        << text.toStdString();
    for (const char* file : {"/oui.csv", "/mam.csv", "/oui36.csv", "/iab.csv"}) {
        EXPECT_TRUE(text.contains(kMissing + QLatin1StringView(file))) << file;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("ieee-data")));
}

TEST(VendorRegistry, RegistriesPresentAreUsedWhenOthersAreMissing) {
    Warnings warnings;
    VendorRegistry registry(kOuiOnly, warnings.sink());
    EXPECT_EQ(registry.vendorOf(QStringLiteral("70B3D5F2F123")),
              QStringLiteral("IEEE Registration Authority"))
        << "without the small blocks the large one holding them answers";
    EXPECT_EQ(registry.vendorOf(QStringLiteral("000C29000001")), QStringLiteral("VMware, Inc."));
    ASSERT_EQ(warnings.texts.size(), 1);
    EXPECT_FALSE(warnings.texts.front().contains(QStringLiteral("/oui.csv")));
    EXPECT_TRUE(warnings.texts.front().contains(kOuiOnly + QStringLiteral("/mam.csv")));
}

// The files are read in pieces; records of every length, some with a quoted address over
// two lines, fall across the pieces' ends at every place: each is found with its name, and
// a block named twice keeps the first record's.
TEST(VendorRegistry, RecordsAcrossPiecesAreEachRead) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QFile oui(directory.filePath(QStringLiteral("oui.csv")));
    ASSERT_TRUE(oui.open(QIODevice::WriteOnly));
    oui.write("Registry,Assignment,Organization Name,Organization Address\r\n");
    constexpr int kRecords = 4000;  // some 400 KB
    for (int i = 0; i < kRecords; ++i) {
        const QByteArray padding(i % 97, 'x');
        const QByteArray address =
            i % 3 == 0 ? "\"Street " + padding + "\nTown, XX\"" : "Road " + padding;
        oui.write("MA-L," + QByteArray::number(i, 16).rightJustified(6, '0') + ",\"Maker " +
                  QByteArray::number(i) + ", Inc.\"," + address + "\r\n");
    }
    // A block named again later: the first record holds it.
    oui.write("MA-L,000000,Later Maker,Road\r\nMA-L,000F9F,Later Maker,Road\r\n");
    oui.close();
    Warnings warnings;
    VendorRegistry registry(directory.path(), warnings.sink());
    for (int i = 0; i < kRecords; ++i) {
        const QString mac =
            QString::number(i, 16).rightJustified(6, u'0') + QStringLiteral("000001");
        ASSERT_EQ(registry.vendorOf(mac), QStringLiteral("Maker %1, Inc.").arg(i)) << i;
    }
    EXPECT_EQ(registry.assignmentCount(), std::size_t{kRecords});
    ASSERT_EQ(warnings.texts.size(), 1) << "mam.csv, oui36.csv and iab.csv are missing";
}

// A registry file beyond the 16 MiB that the index can point into is not read (Debian's
// largest is 3 MB); the others still are.
TEST(VendorRegistry, FileTooLargeToIndexIsNotRead) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ASSERT_TRUE(QFile::copy(kFixture + QStringLiteral("/mam.csv"),
                            directory.filePath(QStringLiteral("mam.csv"))));
    QFile oui(directory.filePath(QStringLiteral("oui.csv")));
    ASSERT_TRUE(oui.open(QIODevice::WriteOnly));
    oui.write("MA-L,00155D,Microsoft Corporation,One Microsoft Way\n");
    ASSERT_TRUE(oui.resize(qint64{16} << 20 | 1));  // sparse: no disk taken
    oui.close();
    Warnings warnings;
    VendorRegistry registry(directory.path(), warnings.sink());
    EXPECT_EQ(registry.vendorOf(QStringLiteral("00155D010203")), QString());
    EXPECT_EQ(registry.vendorOf(QStringLiteral("70B3D5F00000")),
              QStringLiteral("Medium Block GmbH"));
    ASSERT_EQ(warnings.texts.size(), 1);
    EXPECT_TRUE(warnings.texts.front().contains(directory.filePath(QStringLiteral("oui.csv"))));
}

// Debian's registry as installed: a virtual adapter of each common hypervisor, and a
// small block inside a split large one.
TEST(VendorRegistry, ReadsTheInstalledRegistry) {
    const QString directory = QString::fromLatin1(cli::kIeeeDataDirectory);
    if (!QFileInfo::exists(directory + QStringLiteral("/oui.csv"))) {
        GTEST_SKIP() << "no " << directory.toStdString() << "/oui.csv: package ieee-data missing";
    }
    Warnings warnings;
    VendorRegistry registry(directory, warnings.sink());
    EXPECT_EQ(registry.vendorOf(QStringLiteral("00155D010203")),
              QStringLiteral("Microsoft Corporation"));
    EXPECT_EQ(registry.vendorOf(QStringLiteral("000C290A1B2C")), QStringLiteral("VMware, Inc."));
    EXPECT_EQ(registry.vendorOf(QStringLiteral("080027AABBCC")),
              QStringLiteral("PCS Systemtechnik GmbH"));
    EXPECT_EQ(registry.vendorOf(QStringLiteral("70B3D5F2F000")), QStringLiteral("TELEPLATFORMS"));
    EXPECT_GT(registry.assignmentCount(), 40000u);
    EXPECT_TRUE(warnings.texts.isEmpty()) << warnings.texts.join(u'\n').toStdString();
}

}  // namespace
