// NAME QUERY against a lab of real Samba nmbd hosts: each host's answer for its computer
// name, its workgroup and a name it does not have, compared with what nmblookup -U reads.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <array>

#include "nbns/name_query.h"
#include "nbns/requests.h"
#include "peer/lab.h"

namespace {

// Whether the route to the address leaves by the lab's bridge, as it must before
// anything is sent to it.
bool routedToLab(const QString& address, int labId) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("get"), address});
    if (!ip.waitForFinished(10000)) {
        return false;
    }
    const QString bridge = QStringLiteral("nvx%1br").arg(labId);
    return QString::fromUtf8(ip.readAllStandardOutput())
        .contains(QRegularExpression(QStringLiteral("\\bdev %1\\b").arg(bridge)));
}

// One query, up to three tries of a second each; the datagram from the host's port 137,
// or empty.
std::vector<std::uint8_t> ask(const QString& address, const nbns::RequestBytes& request) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return {};
    }
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(137);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr);
    std::vector<std::uint8_t> reply;
    for (int attempt = 0; attempt < 3 && reply.empty(); ++attempt) {
        ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
        std::array<std::uint8_t, 1500> buffer{};
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got > 0 && from.sin_addr.s_addr == to.sin_addr.s_addr && from.sin_port == to.sin_port) {
            reply.assign(buffer.begin(), buffer.begin() + got);
        }
    }
    ::close(fd);
    return reply;
}

std::array<std::uint8_t, 15> padded(const QString& name) {
    std::array<std::uint8_t, 15> bytes;
    bytes.fill(' ');
    const QByteArray latin = name.toLatin1();
    std::copy(latin.begin(), latin.end(), bytes.begin());
    return bytes;
}

class NameQueryPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString reason = peer::Lab::unavailableReason(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        const QString error = lab_.up({.hosts = 3});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // nmblookup -U address name: the "a.b.c.d NAME<00>" lines of its answer.
    QStringList nmblookup(const QString& address, const QString& name) const {
        QProcess process;
        process.start(QStringLiteral("nmblookup"),
                      {QStringLiteral("-s"),
                       QStringLiteral("/tmp/norvex-lab-%1/client/smb.conf").arg(lab_.id()),
                       QStringLiteral("-U"), address, name});
        process.waitForFinished(15000);
        QStringList lines;
        for (const QString& line :
             QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
            if (line.contains(u'<') && !line.startsWith(QStringLiteral("querying"))) {
                lines.append(line.trimmed());
            }
        }
        return lines;
    }

    peer::Lab lab_;
};

TEST_F(NameQueryPeerTest, EachHostAnswersForItsNamesAsNmblookupReads) {
    std::uint16_t transactionId = 0x4E51;
    for (const peer::LabHost& host : lab_.hosts()) {
        SCOPED_TRACE(host.address.toStdString());
        ASSERT_TRUE(routedToLab(host.address, lab_.id()));
        in_addr expected{};
        ASSERT_EQ(::inet_pton(AF_INET, host.address.toLatin1().constData(), &expected), 1);

        const struct {
            QString name;
            bool group;
        } asked[] = {{host.name, false}, {host.workgroup, true}};
        for (const auto& [name, group] : asked) {
            const auto bytes =
                ask(host.address, nbns::NameQueryRequest(++transactionId, padded(name), 0x00));
            const nbns::NameQueryReply reply = nbns::DecodeNameQueryResponse(bytes);
            ASSERT_TRUE(reply.positive())
                << name.toStdString() << ": " << nbns::FaultKey(reply.fault).toStdString();
            EXPECT_EQ(reply.header->transactionId, transactionId);
            EXPECT_EQ(reply.nameBytes, padded(name));
            ASSERT_EQ(reply.addresses.size(), 1u);
            EXPECT_EQ(reply.addresses[0].address, ntohl(expected.s_addr));
            EXPECT_EQ(reply.addresses[0].group(), group);
            EXPECT_EQ(nmblookup(host.address, name),
                      QStringList{QStringLiteral("%1 %2<00>").arg(host.address, name)});
        }

        const auto bytes = ask(
            host.address,
            nbns::NameQueryRequest(++transactionId, padded(QStringLiteral("NOSUCHNAME")), 0x00));
        const nbns::NameQueryReply reply = nbns::DecodeNameQueryResponse(bytes);
        ASSERT_TRUE(reply.negative()) << nbns::FaultKey(reply.fault).toStdString();
        EXPECT_EQ(nbns::NameQueryRcodeText(reply.header->rcode), QStringLiteral("name not found"));
        EXPECT_TRUE(nmblookup(host.address, QStringLiteral("NOSUCHNAME")).isEmpty());
    }
}

}  // namespace
