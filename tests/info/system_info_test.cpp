#include "info/system_info.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <ostream>

#include "support/fixed_memory_status.h"
#include "support/recording_message_boxes.h"
#include "support/recording_program_launcher.h"
#include "support/test_registry.h"

namespace {

using frmAboutProcedures::FormatKilobytes;
using frmAboutProcedures::GetPhysicalMemoryText;
using frmAboutProcedures::LaunchSystemInfo;
using frmAboutProcedures::ReadRegistryValue;
using platform::HKEY_LOCAL_MACHINE;
using platform::RegistryHive;

const QString kKey = QStringLiteral("SOFTWARE\\Norvex\\Test");
const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kFolderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kUnavailable = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");
const QString kUntouched = QStringLiteral("as passed");

// --- ReadRegistryValue ---------------------------------------------------------------

struct ReadCase {
    const char* name;
    RegistryHive::Value value;
    bool expectedResult;
    QString expectedText;
};

void PrintTo(const ReadCase& row, std::ostream* out) {
    *out << row.name;
}

const ReadCase kReadCases[] = {
    {"TextLosesItsTerminatingNul",
     {platform::REG_SZ, QByteArray("C:\\tools\\a.exe\0", 15)},
     true,
     QStringLiteral("C:\\tools\\a.exe")},
    {"TextWithoutNulIsTakenWhole",
     {platform::REG_SZ, QByteArray("C:\\tools\\a.exe")},
     true,
     QStringLiteral("C:\\tools\\a.exe")},
    {"OnlyOneOfTwoNulsIsDropped",
     {platform::REG_SZ, QByteArray("ab\0\0", 4)},
     true,
     QString::fromUtf8("ab\0", 3)},
    {"EmptyText", {platform::REG_SZ, QByteArray()}, true, QString()},
    {"TextInTheSystemCodePage",
     {platform::REG_SZ, QByteArray("システム\0", 13)},
     true,
     QStringLiteral("システム")},
    {"NumberLeastSignificantByteFirst",
     {platform::REG_DWORD, QByteArray("\x78\x56\x34\x12", 4)},
     true,
     QStringLiteral("305419896")},
    {"NumberIsUnsigned",
     {platform::REG_DWORD, QByteArray("\xFF\xFF\xFF\xFF", 4)},
     true,
     QStringLiteral("4294967295")},
    {"OtherTypeLeavesTheTextAsPassed",
     {platform::REG_BINARY, QByteArray("\x01\x02", 2)},
     true,
     kUntouched},
    {"ExactlyTheBufferSizeIsRead",
     {platform::REG_SZ, QByteArray(1023, 'x') + '\0'},
     true,
     QString(1023, u'x')},
    {"OverTheBufferSizeFails", {platform::REG_SZ, QByteArray(1025, 'x')}, false, QString()},
};

class ReadRegistryValueCase : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRegistryValueCase, Reads) {
    const ReadCase& c = GetParam();
    test_support::TestRegistry registry;
    registry.machine->setValue(kKey, QStringLiteral("Value"), c.value);
    QString text = kUntouched;
    EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Value"), text),
              c.expectedResult);
    EXPECT_EQ(text, c.expectedText);
    EXPECT_EQ(registry.openKeyCount(), 0) << "the key is closed again";
    ASSERT_EQ(registry.requestedAccess.size(), 1u);
    EXPECT_EQ(registry.requestedAccess[0], 0x2003Fu);
}

INSTANTIATE_TEST_SUITE_P(Values, ReadRegistryValueCase, ::testing::ValuesIn(kReadCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReadRegistryValue, ReadOnlyKeyFailsBecauseTheOpenAsksForWriteAccess) {
    test_support::TestRegistry registry;
    registry.machine->setText(kKey, QStringLiteral("Value"), QStringLiteral("readable"));
    registry.machine->addKey(kKey, platform::KEY_READ);
    QString text = kUntouched;
    EXPECT_FALSE(ReadRegistryValue(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Value"), text));
    EXPECT_EQ(text, QString());
}

TEST(ReadRegistryValue, MissingKeyOrValueFails) {
    test_support::TestRegistry registry;
    registry.machine->addKey(kKey);
    QString text = kUntouched;
    EXPECT_FALSE(ReadRegistryValue(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Value"), text));
    EXPECT_EQ(text, QString());
    text = kUntouched;
    EXPECT_FALSE(ReadRegistryValue(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\Missing"),
                                   QStringLiteral("Value"), text));
    EXPECT_EQ(text, QString());
    EXPECT_EQ(registry.openKeyCount(), 0);
}

// --- LaunchSystemInfo -------------------------------------------------------------------

void expectUnavailableBox(const test_support::RecordingMessageBoxes& boxes) {
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, kUnavailable);
    EXPECT_EQ(boxes.boxes[0].icon, platform::BoxIcon::None);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Norvex"));
}

TEST(LaunchSystemInfo, NoSourceShowsTheMessage) {
    test_support::TestRegistry registry;
    test_support::RecordingProgramLauncher launcher;
    test_support::RecordingMessageBoxes boxes;
    LaunchSystemInfo();
    EXPECT_TRUE(launcher.started.isEmpty());
    expectUnavailableBox(boxes);
}

TEST(LaunchSystemInfo, BothSourcesPresentUsesOnlyTheFirst) {
    QTemporaryDir folder;
    QFile tool(folder.path() + QStringLiteral("\\MSINFO32.EXE"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    test_support::TestRegistry registry;
    registry.machine->setText(kToolKey, QStringLiteral("PATH"), QStringLiteral("/no/such/tool"));
    registry.machine->setText(kFolderKey, QStringLiteral("MSINFO"), folder.path());
    test_support::RecordingProgramLauncher launcher;
    test_support::RecordingMessageBoxes boxes;

    LaunchSystemInfo();
    EXPECT_EQ(launcher.started, QStringList{QStringLiteral("/no/such/tool")});
    EXPECT_TRUE(boxes.boxes.empty());

    launcher.starts = false;
    launcher.started.clear();
    LaunchSystemInfo();
    EXPECT_EQ(launcher.started, QStringList{QStringLiteral("/no/such/tool")});
    expectUnavailableBox(boxes);
}

TEST(LaunchSystemInfo, SecondSourceWithoutTheFileStartsNothing) {
    QTemporaryDir folder;
    test_support::TestRegistry registry;
    registry.machine->setText(kFolderKey, QStringLiteral("MSINFO"), folder.path());
    test_support::RecordingProgramLauncher launcher;
    test_support::RecordingMessageBoxes boxes;
    LaunchSystemInfo();
    EXPECT_TRUE(launcher.started.isEmpty());
    expectUnavailableBox(boxes);
}

TEST(LaunchSystemInfo, SecondSourceWithTheFileStartsIt) {
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("\\MSINFO32.EXE");
    QFile tool(path);
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    test_support::TestRegistry registry;
    registry.machine->addKey(kToolKey);
    registry.machine->setText(kFolderKey, QStringLiteral("MSINFO"), folder.path());
    test_support::RecordingProgramLauncher launcher;
    test_support::RecordingMessageBoxes boxes;
    LaunchSystemInfo();
    EXPECT_EQ(launcher.started, QStringList{path});
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(LaunchSystemInfo, FirstSourceReadOnlyFallsBackToTheSecond) {
    QTemporaryDir folder;
    test_support::TestRegistry registry;
    registry.machine->setText(kToolKey, QStringLiteral("PATH"), QStringLiteral("/usr/bin/true"));
    registry.machine->addKey(kToolKey, platform::KEY_READ);
    test_support::RecordingProgramLauncher launcher;
    test_support::RecordingMessageBoxes boxes;
    LaunchSystemInfo();
    EXPECT_TRUE(launcher.started.isEmpty());
    expectUnavailableBox(boxes);
    EXPECT_EQ(registry.requestedAccess.size(), 2u) << "both sources were tried";
}

// With this system's launcher: real programs, started without a shell.
class RealLaunch : public ::testing::Test {
protected:
    QString writeScript(const QString& name, const QByteArray& body, bool executable) {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) {
            permissions |= QFile::ExeOwner;
        }
        file.setPermissions(permissions);
        return file.fileName();
    }

    QTemporaryDir folder_;
    test_support::TestRegistry registry_;
    test_support::RecordingMessageBoxes boxes_;
};

TEST_F(RealLaunch, StartsTheProgramNamedByTheFirstSource) {
    const QString marker = folder_.filePath(QStringLiteral("started"));
    const QString tool = writeScript(QStringLiteral("tool"),
                                     "#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\n", true);
    registry_.machine->setText(kToolKey, QStringLiteral("PATH"), tool);
    LaunchSystemInfo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 5000));
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(RealLaunch, ProgramThatFailsToStartShowsTheMessage) {
    const QString tool = writeScript(QStringLiteral("not-executable"), "#!/bin/sh\n", false);
    registry_.machine->setText(kToolKey, QStringLiteral("PATH"), tool);
    LaunchSystemInfo();
    expectUnavailableBox(boxes_);
}

TEST_F(RealLaunch, ShellSyntaxInThePathNamesAFileOnly) {
    const QString marker = folder_.filePath(QStringLiteral("injected"));
    registry_.machine->setText(kToolKey, QStringLiteral("PATH"),
                               QStringLiteral("true; touch ") + marker);
    LaunchSystemInfo();
    expectUnavailableBox(boxes_);
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(RealLaunch, ValueOfAnotherTypeNamesNoProgram) {
    registry_.machine->setValue(kToolKey, QStringLiteral("PATH"),
                                {platform::REG_BINARY, QByteArray("/bin/true")});
    LaunchSystemInfo();
    expectUnavailableBox(boxes_);
}

// --- GetPhysicalMemoryText -----------------------------------------------------------

struct MemoryCase {
    const char* name;
    std::uint64_t totalBytes;
    const char* expected;
};

void PrintTo(const MemoryCase& row, std::ostream* out) {
    *out << row.name;
}

const MemoryCase kMemoryCases[] = {
    {"HalfAGigabyteMachine", 536'330'240, "523,760"},
    {"ThreeGigabytesStayPositive", 3'221'225'472, "3,145,728"},
    {"AboveFourGigabytesDoesNotWrap", 6'442'451'967, "6,291,456"},
    {"MoreThanNineDigitsKeepGrouping", 8'796'093'022'208, "8,589,934,592"},
    {"RemainderIsDropped", 1'048'575, "1,023"},
    {"FourDigitsAreGrouped", 1'024'000, "1,000"},
    {"BelowAThousand", 999 * 1024, "999"},
};

class PhysicalMemoryText : public ::testing::TestWithParam<MemoryCase> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(PhysicalMemoryText, Formats) {
    test_support::FixedMemoryStatus memory(GetParam().totalBytes);
    EXPECT_EQ(GetPhysicalMemoryText(), QString::fromLatin1(GetParam().expected));
    EXPECT_EQ(memory.lengthPassed, sizeof(platform::MEMORYSTATUS));
}

INSTANTIATE_TEST_SUITE_P(Totals, PhysicalMemoryText, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PhysicalMemoryTextLocale, UsesTheUsersThousandsSeparator) {
    EXPECT_EQ(FormatKilobytes(523'760, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("523.760"));
    // Groups of three even where the locale would not group four digits.
    EXPECT_EQ(FormatKilobytes(3'145'728, QLocale(QLocale::Spanish, QLocale::Spain)),
              QStringLiteral("3.145.728"));
    EXPECT_EQ(FormatKilobytes(1'234'567, QLocale(QLocale::Hindi, QLocale::India)),
              QStringLiteral("1,234,567"));
}

}  // namespace
