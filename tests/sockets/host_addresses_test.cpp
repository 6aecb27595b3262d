#include "sockets/host_addresses.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <array>
#include <cstring>

#include "platform/message_boxes.h"
#include "platform/winsock.h"
#include "sockets/socket_calls.h"
#include "support/recording_message_boxes.h"
#include "support/winsock_double.h"

namespace {

using namespace basWSock;
using test_support::RecordingMessageBoxes;
using test_support::WinsockDouble;

const QString kTitle = QStringLiteral("Norvex");

std::array<std::uint8_t, 4> inMemory(std::uint32_t address) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes;
}

// The layer is started as the program starts it; lookups of names the test does not list
// fail with "host not found", so no test depends on this machine's name service.
class HostAddresses : public ::testing::Test {
protected:
    void SetUp() override {
        QString errorText;
        ASSERT_EQ(StartWinsock(errorText), 0);
        winsock.gethostbynameFails = platform::WSAHOST_NOT_FOUND;
        winsock.hosts["target"] = {192, 168, 0, 1};
        winsock.hosts["longaddress"] = {10, 1, 2, 3, 4, 5};
        winsock.hosts["shortaddress"] = {10, 1};
        winsock.hosts["noaddress"] = {};
        winsock.hosts["ホスト"] = {172, 16, 0, 9};
    }
    void TearDown() override {
        QString ignored;
        StopWinsock(ignored);
    }

    RecordingMessageBoxes boxes;
    WinsockDouble winsock;
};

TEST_F(HostAddresses, ResolveAddressTakesADottedTextWithoutALookup) {
    EXPECT_EQ(inMemory(ResolveAddress(QStringLiteral("10.0.0.1"))),
              (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
    EXPECT_EQ(ResolveAddress(QStringLiteral("10.0.0.1")), 16777226u) << "little-endian value";
    EXPECT_EQ(winsock.calls.gethostbyname, 0);
}

TEST_F(HostAddresses, ResolveAddressLooksUpAName) {
    EXPECT_EQ(inMemory(ResolveAddress(QStringLiteral("target"))),
              (std::array<std::uint8_t, 4>{192, 168, 0, 1}));
    EXPECT_EQ(inMemory(ResolveAddress(QStringLiteral("ホスト"))),
              (std::array<std::uint8_t, 4>{172, 16, 0, 9}))
        << "the name reaches the lookup in the locale's encoding";
    EXPECT_EQ(inMemory(ResolveAddress(QStringLiteral("longaddress"))),
              (std::array<std::uint8_t, 4>{10, 1, 2, 3}));
    EXPECT_EQ(inMemory(ResolveAddress(QStringLiteral("shortaddress"))),
              (std::array<std::uint8_t, 4>{10, 1, 0, 0}));
}

TEST_F(HostAddresses, ResolveAddressGivesNoneSilentlyWhenNothingIsFound) {
    EXPECT_EQ(ResolveAddress(QStringLiteral("nosuchhost")), platform::INADDR_NONE);
    EXPECT_EQ(ResolveAddress(QStringLiteral("noaddress")), platform::INADDR_NONE);
    EXPECT_EQ(ResolveAddress(QString()), platform::INADDR_NONE);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HostAddresses, ResolveAddressSendsTheAllOnesAddressToTheLookup) {
    EXPECT_EQ(ResolveAddress(QStringLiteral("255.255.255.255")), platform::INADDR_NONE);
    EXPECT_EQ(winsock.calls.gethostbyname, 1);
}

TEST_F(HostAddresses, GetHostAddressTextWritesTheFirstAddress) {
    EXPECT_EQ(GetHostAddressText(QStringLiteral("target")), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(GetHostAddressText(QStringLiteral("longaddress")), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(GetHostAddressText(QStringLiteral("shortaddress")), QStringLiteral("10.1.0.0"));
    EXPECT_EQ(GetHostAddressText(QStringLiteral("ホスト")), QStringLiteral("172.16.0.9"));
}

TEST_F(HostAddresses, GetHostAddressTextGivesEmptyTextSilentlyWhenNothingIsFound) {
    EXPECT_EQ(GetHostAddressText(QStringLiteral("nosuchhost")), QString());
    EXPECT_EQ(GetHostAddressText(QStringLiteral("noaddress")), QString());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HostAddresses, GetHostAddressTextOfADottedTextGoesThroughTheRealLookup) {
    winsock.gethostbynameFails.reset();
    EXPECT_EQ(GetHostAddressText(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
}

TEST_F(HostAddresses, ResolveHostAddressWritesEachAddressByte) {
    EXPECT_EQ(ResolveHostAddress(QStringLiteral("target")), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(ResolveHostAddress(QStringLiteral("longaddress")), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(ResolveHostAddress(QStringLiteral("shortaddress")), QStringLiteral("10.1"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HostAddresses, ResolveHostAddressReportsAFailedLookupInABox) {
    for (const QString& name : {QStringLiteral("nosuchhost"), QStringLiteral("noaddress")}) {
        boxes.boxes.clear();
        EXPECT_EQ(ResolveHostAddress(name), QString()) << name.toStdString();
        ASSERT_EQ(boxes.boxes.size(), 1u) << name.toStdString();
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Erreur sur gethostbyname"));
        EXPECT_EQ(boxes.boxes[0].icon, platform::BoxIcon::None);
        EXPECT_EQ(boxes.boxes[0].title, kTitle);
    }
}

TEST_F(HostAddresses, GetLocalHostNameGivesJustTheName) {
    for (const std::string& name :
         {std::string("a"), std::string("pc01"), std::string("ホスト名"), std::string(255, 'n')}) {
        winsock.localHostName = name;
        EXPECT_EQ(GetLocalHostName(), QString::fromStdString(name));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HostAddresses, GetLocalHostNameGivesThisMachinesName) {
    std::array<char, 256> expected{};
    ASSERT_EQ(::gethostname(expected.data(), expected.size() - 1), 0);
    EXPECT_EQ(GetLocalHostName(), QString::fromLocal8Bit(expected.data()));
}

TEST_F(HostAddresses, GetLocalHostNameReportsAFailureInABox) {
    winsock.gethostnameFails = platform::WSAENETDOWN;
    EXPECT_EQ(GetLocalHostName(), QString());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Erreur sur gethostname"));
    EXPECT_EQ(boxes.boxes[0].icon, platform::BoxIcon::None);
    EXPECT_EQ(boxes.boxes[0].title, kTitle);

    boxes.boxes.clear();
    winsock.gethostnameFails.reset();
    winsock.localHostName = std::string(256, 'n');
    EXPECT_EQ(GetLocalHostName(), QString()) << "a name longer than the buffer";
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(HostAddresses, AddressToTextWritesTheDottedForm) {
    EXPECT_EQ(AddressToText(16777226u), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(AddressToText(0xFFFFFFFFu), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(AddressToText(0u), QStringLiteral("0.0.0.0"));
}

TEST(CStringToString, ConvertsFromTheLocaleEncodingUpToTheNul) {
    EXPECT_EQ(CStringToString("pc01\0rest"), QStringLiteral("pc01"));
    EXPECT_EQ(CStringToString("ホスト"), QStringLiteral("ホスト"));
    EXPECT_EQ(CStringToString(""), QString());
    EXPECT_EQ(CStringToString(nullptr), QString());
}

}  // namespace
