// Our request and our decoding against real nmbd peers: the request goes out through the
// program's Winsock layer exactly as a query sends it (connected UDP socket to port 137,
// send, then a read notification), and the decoded table must agree with what Samba's own
// client, nmblookup -A, reads from the same host.

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <memory>

#include "nbns/nbns.h"
#include "peer/lab_fixture.h"
#include "platform/posix_winsock.h"
#include "platform/socket_notification_event.h"
#include "query/node_status_request.h"
#include "query/node_status_response.h"

namespace peer {
namespace {

using namespace platform;

constexpr unsigned kNotifyMessage = WM_LBUTTONUP;
constexpr int kAnswerWaitMs = 3000;
// Long enough for any answer of a lab host, which comes within milliseconds.
constexpr int kSilenceWaitMs = 1500;

// Stands in for the window that the read notification is posted to.
class NotificationTarget : public QObject {
public:
    bool notified = false;

protected:
    bool event(QEvent* event) override {
        if (event->type() != SocketNotificationEvent::eventType()) {
            return QObject::event(event);
        }
        notified = true;
        return true;
    }
};

struct Exchange {
    bool notified = false;
    int received = SOCKET_ERROR;
    int error = 0;
    basNetBios::ReceiveBuffer buffer{};
};

// One request to port 137 of `address`, then up to `waitMs` for the read notification
// and one receive into a zero-filled buffer.
void exchange(const QString& address, int waitMs, Exchange& out) {
    const std::unique_ptr<Winsock> winsock = createPosixWinsock();
    WSADATA data;
    ASSERT_EQ(winsock->WSAStartup(0x0101, &data), 0);
    const SOCKET s = winsock->socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET) << winsock->WSAGetLastError();
    SOCKADDR_IN target;
    target.sin_family = AF_INET;
    target.sin_port = htons(nbns::kPort);
    target.sin_addr = winsock->inet_addr(address.toLatin1().constData());
    ASSERT_EQ(winsock->connect(s, &target, sizeof target), 0) << winsock->WSAGetLastError();
    const auto& request = basNetBios::NodeStatusRequest();
    ASSERT_EQ(winsock->send(s, reinterpret_cast<const char*>(request.data()),
                            static_cast<int>(request.size()), 0),
              basNetBios::kRequestSize)
        << winsock->WSAGetLastError();
    NotificationTarget window;
    ASSERT_EQ(winsock->WSAAsyncSelect(s, &window, kNotifyMessage, FD_READ), 0);
    out.notified = QTest::qWaitFor([&] { return window.notified; }, waitMs);
    if (out.notified) {
        out.buffer.fill(0);
        out.received = winsock->recv(s, out.buffer.data(), basNetBios::kReceiveBufferSize, 0);
        out.error = out.received == SOCKET_ERROR ? winsock->WSAGetLastError() : 0;
    }
    winsock->closesocket(s);
    winsock->WSACleanup();
}

// The state word of a NAME_FLAGS first byte, restated here so that the comparison does
// not lean on the code under test: the last of DRG, CNF, ACT, PRM that is set wins.
QString expectedState(std::uint8_t flags) {
    QString state;
    if (flags & nbns::kDeregisteringBit) {
        state = QStringLiteral("DeRegistering");
    }
    if (flags & nbns::kConflictBit) {
        state = QStringLiteral("Name Conflict");
    }
    if (flags & nbns::kActiveBit) {
        state = QStringLiteral("Registered");
    }
    if (flags & nbns::kPermanentBit) {
        state = QStringLiteral("Permanent Name");
    }
    return state;
}

class NodeStatusPeerTest : public LabFixture {};

TEST_F(NodeStatusPeerTest, RunningHostsAnswerWithTheTableNmblookupReads) {
    for (std::size_t i = 0; i < 2; ++i) {
        const LabHost peer = host(QStringLiteral("running"), i);
        SCOPED_TRACE(peer.address.toStdString() + " " + peer.name.toStdString());
        const NmbLookupResult reference = lab()->nmblookup(peer.address);
        ASSERT_TRUE(reference.answered);
        ASSERT_FALSE(reference.rows.empty());

        Exchange answer;
        exchange(peer.address, kAnswerWaitMs, answer);
        ASSERT_TRUE(answer.notified);
        ASSERT_NE(answer.received, SOCKET_ERROR) << answer.error;
        // The whole datagram arrived: NUM_NAMES entries and the 46 bytes of statistics.
        EXPECT_EQ(answer.received, nbns::kFirstEntryOffset +
                                       nbns::kEntrySize * static_cast<int>(reference.rows.size()) +
                                       nbns::kStatisticsSize);

        const basNetBios::NodeStatusTable table = basNetBios::ReadNodeStatusResponse(answer.buffer);
        ASSERT_EQ(table.rows.size(), reference.rows.size());
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const NmbLookupRow& want = reference.rows[r];
            const basNetBios::NameRow& got = table.rows[r];
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(got.name.toStdString(), want.name.toStdString());
            EXPECT_EQ(got.suffix.toStdString(), QStringLiteral("<%1>")
                                                    .arg(want.suffix, 2, 16, QLatin1Char('0'))
                                                    .toUpper()
                                                    .toStdString());
            EXPECT_EQ(got.type.toStdString(), (want.flags & nbns::kGroupBit) ? "GROUP" : "UNIQUE");
            EXPECT_EQ(got.state.toStdString(), expectedState(want.flags).toStdString());
        }
        EXPECT_EQ(table.computerName.toStdString(), peer.name.toStdString());
        // nmblookup puts "-" between the bytes; the program shows the 12 digits alone.
        EXPECT_EQ(table.macAddress.toStdString(),
                  QString(reference.macAddress).remove(u'-').toStdString());
    }
}

TEST_F(NodeStatusPeerTest, HostWithoutNmbdRefusesAtOnce) {
    const LabHost peer = host(QStringLiteral("stopped"));
    Exchange answer;
    exchange(peer.address, kAnswerWaitMs, answer);
    // The ICMP port unreachable arrives as a read notification; the receive reports it.
    ASSERT_TRUE(answer.notified);
    EXPECT_EQ(answer.received, SOCKET_ERROR);
    EXPECT_EQ(answer.error, WSAECONNREFUSED);
}

TEST_F(NodeStatusPeerTest, SilentAddressGivesNoNotification) {
    const LabHost peer = host(QStringLiteral("silent"));
    Exchange answer;
    exchange(peer.address, kSilenceWaitMs, answer);
    EXPECT_FALSE(answer.notified);
}

}  // namespace
}  // namespace peer
