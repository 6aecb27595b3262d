#include "sockets/socket_calls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <ostream>
#include <vector>

#include "platform/socket_notification_event.h"
#include "platform/winsock.h"
#include "sockets/socket_error_text.h"
#include "support/loopback_peer.h"
#include "support/winsock_double.h"

namespace {

using namespace basWSock;
using platform::SOCKET;
using test_support::WinsockDouble;

const QString kStale = QStringLiteral("left over from before");
const QString kVersion10Text =
    QStringLiteral("Windows Sockets version 1.0 is not supported by winsock.dll");
const QString kSocketCountText =
    QStringLiteral("This application requires a minimum of 1 supported sockets.");

platform::WSADATA layerData(std::uint16_t version, std::uint16_t maxSockets) {
    platform::WSADATA data;
    data.wVersion = version;
    data.wHighVersion = version;
    data.iMaxSockets = maxSockets;
    return data;
}

struct StartCase {
    const char* name;
    int startupResult;
    platform::WSADATA data;
    QString expectedText;
};

void PrintTo(const StartCase& row, std::ostream* out) {
    *out << row.name;
}

class StartWinsockCase : public ::testing::TestWithParam<StartCase> {
protected:
    void TearDown() override {
        QString ignored;
        StopWinsock(ignored);
    }
};

TEST_P(StartWinsockCase, ReturnsTheStartUpResultAndTheLastCheckThatApplies) {
    WinsockDouble winsock;
    winsock.startup = WinsockDouble::Startup{GetParam().startupResult, GetParam().data};
    QString errorText = kStale;

    EXPECT_EQ(StartWinsock(errorText), GetParam().startupResult);
    EXPECT_EQ(errorText, GetParam().expectedText);
    EXPECT_EQ(winsock.requestedVersion, 0x0101);
    EXPECT_EQ(gWsaData.wVersion, GetParam().data.wVersion);
    EXPECT_EQ(gWsaData.iMaxSockets, GetParam().data.iMaxSockets);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, StartWinsockCase,
    ::testing::Values(
        StartCase{"Version11With32767Sockets", 0, layerData(0x0101, 32767), QString()},
        StartCase{"Version10", 0, layerData(1, 100), kVersion10Text},
        StartCase{"Version20", 0, layerData(2, 100), QString()},
        StartCase{"Version13", 0, layerData(0x0301, 100), QString()},
        StartCase{"Version02", 0, layerData(0x0200, 100),
                  QStringLiteral("Windows Sockets version 0.2 is not supported by winsock.dll")},
        StartCase{"OneSocketIsEnough", 0, layerData(0x0101, 1), QString()},
        StartCase{"NoSocketsAndVersion10LaterCheckWins", 0, layerData(1, 0), kSocketCountText},
        StartCase{"Sockets40000", 0, layerData(0x0101, 40000), QString()},
        StartCase{"FailedAndLeftZeroGivesSocketCountText", platform::WSASYSNOTREADY,
                  platform::WSADATA{}, kSocketCountText},
        StartCase{"FailedWithUsableRecordGivesCodeText", platform::WSAVERNOTSUPPORTED,
                  layerData(0x0101, 100),
                  QStringLiteral("指定されたバージョンがサポートされていません。")},
        StartCase{"FailedWithVersion10GivesVersionText", platform::WSASYSNOTREADY,
                  layerData(1, 100), kVersion10Text}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LoHiByte, TakeTheVersionApart) {
    EXPECT_EQ(LoByte(0x0101), 1);
    EXPECT_EQ(HiByte(0x0101), 1);
    EXPECT_EQ(LoByte(0xABCD), 0xCD);
    EXPECT_EQ(HiByte(0xABCD), 0xAB);
    EXPECT_EQ(LoByte(0xFFFF), 255);
    EXPECT_EQ(HiByte(0xFFFF), 255);
}

// Against this system's socket layer.
class RealLayer : public ::testing::Test {
protected:
    void SetUp() override {
        QString errorText;
        ASSERT_EQ(StartWinsock(errorText), 0);
        ASSERT_EQ(errorText, QString());
    }
    void TearDown() override {
        QString ignored;
        StopWinsock(ignored);
    }
};

TEST_F(RealLayer, StartsVersion11OrLater) {
    EXPECT_EQ(LoByte(gWsaData.wVersion), 1);
    EXPECT_EQ(HiByte(gWsaData.wVersion), 1);
    EXPECT_GE(gWsaData.iMaxSockets, 1);
}

TEST_F(RealLayer, StopsOnceThenReportsTheLayerAsNotStarted) {
    QString errorText = kStale;
    EXPECT_EQ(StopWinsock(errorText), 0);
    EXPECT_EQ(errorText, QString());

    EXPECT_EQ(StopWinsock(errorText), platform::SOCKET_ERROR);
    EXPECT_EQ(errorText, QStringLiteral("WSAStartup関数を呼び出していないか、失敗しています。"));
}

TEST_F(RealLayer, CreatesAndClosesAUdpSocket) {
    QString errorText = kStale;
    const SOCKET socket = CreateSocket(platform::AF_INET, platform::SOCK_DGRAM, errorText);
    ASSERT_NE(socket, platform::INVALID_SOCKET);
    EXPECT_EQ(errorText, QString());

    errorText = kStale;
    EXPECT_EQ(CloseSocket(socket, errorText), 0);
    EXPECT_EQ(errorText, QString());

    EXPECT_EQ(CloseSocket(socket, errorText), platform::SOCKET_ERROR) << "closed already";
    EXPECT_EQ(errorText, QStringLiteral("ソケット以外を指定しました。"));
}

TEST_F(RealLayer, RefusesAFamilyItDoesNotSupport) {
    QString errorText;
    EXPECT_EQ(CreateSocket(99, platform::SOCK_DGRAM, errorText), platform::INVALID_SOCKET);
    EXPECT_EQ(errorText,
              QStringLiteral("指定されたプロトコルでは、指定されたアドレスファミリがサポートされて"
                             "いません。"));
}

TEST_F(RealLayer, RefusesToCloseAHandleThatIsNoSocket) {
    QString errorText;
    EXPECT_EQ(CloseSocket(12345, errorText), platform::SOCKET_ERROR);
    EXPECT_EQ(errorText, GetSocketErrorText(platform::WSAENOTSOCK));
    EXPECT_EQ(CloseSocket(platform::INVALID_SOCKET, errorText), platform::SOCKET_ERROR);
    EXPECT_EQ(errorText, GetSocketErrorText(platform::WSAENOTSOCK));
}

// Failures that this system does not produce on demand, scripted.
TEST(ScriptedFailures, GiveTheFailedResultAndTheTextOfTheLastError) {
    WinsockDouble winsock;
    QString errorText;

    winsock.socketFails = platform::WSAEMFILE;
    EXPECT_EQ(CreateSocket(platform::AF_INET, platform::SOCK_DGRAM, errorText),
              platform::INVALID_SOCKET);
    EXPECT_EQ(errorText, QStringLiteral("利用可能なファイル番号が存在しません。"));

    winsock.closesocketFails = platform::WSAENETDOWN;
    EXPECT_EQ(CloseSocket(7, errorText), platform::SOCKET_ERROR);
    EXPECT_EQ(errorText, QStringLiteral("ネットワークがダウンしています。"));

    winsock.cleanupFails = platform::WSAEINPROGRESS;
    EXPECT_EQ(StopWinsock(errorText), platform::SOCKET_ERROR);
    EXPECT_EQ(errorText, QStringLiteral("ブロッキング呼び出し進行中です。"));

    winsock.cleanupFails = 10059;
    EXPECT_EQ(StopWinsock(errorText), platform::SOCKET_ERROR);
    EXPECT_EQ(errorText, QStringLiteral("(10059)"));
}

// Records the notifications that reach it, as PortData's handler would see them.
class NotificationReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != platform::SocketNotificationEvent::eventType()) {
            return QObject::event(event);
        }
        const auto* notification = static_cast<platform::SocketNotificationEvent*>(event);
        received.push_back({notification->message(), notification->notification()});
        return true;
    }

    struct Received {
        unsigned message;
        platform::SocketNotification notification;
    };
    std::vector<Received> received;
};

TEST(SelectReadNotify, ArmsReadNotificationAndDeliversWhatIsPendingBeforeReturning) {
    WinsockDouble winsock;
    winsock.selectPostsError = 0;
    NotificationReceiver portData;

    SelectReadNotify(42, &portData);

    EXPECT_EQ(winsock.lastSelect.socket, 42u);
    EXPECT_EQ(winsock.lastSelect.window, &portData);
    EXPECT_EQ(winsock.lastSelect.message, 514u);
    EXPECT_EQ(winsock.lastSelect.events, platform::FD_READ);
    ASSERT_EQ(portData.received.size(), 1u) << "the pending notification runs inside the call";
    EXPECT_EQ(portData.received[0].message, 514u);
    EXPECT_EQ(portData.received[0].notification.wParam, 42u);
    EXPECT_EQ(portData.received[0].notification.event(), platform::FD_READ);
    EXPECT_EQ(portData.received[0].notification.error(), 0);
}

TEST_F(RealLayer, NotifiesTheWindowWhenADatagramArrives) {
    test_support::LoopbackPeer peer;
    auto& layer = platform::current<platform::Winsock>();
    QString errorText;
    const SOCKET socket = CreateSocket(platform::AF_INET, platform::SOCK_DGRAM, errorText);
    ASSERT_NE(socket, platform::INVALID_SOCKET);
    platform::SOCKADDR_IN target;
    target.sin_family = platform::AF_INET;
    target.sin_port = platform::htons(peer.port());
    target.sin_addr = layer.inet_addr("127.0.0.1");
    ASSERT_EQ(layer.connect(socket, &target, sizeof target), 0);
    ASSERT_EQ(layer.send(socket, "ping", 4, 0), 4);
    const auto ping = peer.receive();
    ASSERT_TRUE(ping.has_value());

    NotificationReceiver portData;
    SelectReadNotify(socket, &portData);
    EXPECT_TRUE(portData.received.empty()) << "nothing has arrived yet";
    ASSERT_TRUE(peer.answer(*ping, {'p', 'o', 'n', 'g'}));

    QTimer wakeUp;
    wakeUp.start(50);
    const QDeadlineTimer deadline(5000);
    while (portData.received.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ASSERT_EQ(portData.received.size(), 1u);
    EXPECT_EQ(portData.received[0].message, 514u);
    EXPECT_EQ(portData.received[0].notification.wParam, socket);
    EXPECT_EQ(portData.received[0].notification.event(), platform::FD_READ);
    EXPECT_EQ(portData.received[0].notification.error(), 0);
    EXPECT_EQ(CloseSocket(socket, errorText), 0);
}

}  // namespace
