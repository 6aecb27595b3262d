// The lab's guard against sending out of the machine: every lab address must be routed
// through the lab's bridge before anything is sent to it, and a route that leads
// elsewhere must be reported, by the harness and by lab.sh, naming the address.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "peer/lab_fixture.h"

namespace peer {
namespace {

int runIp(const QStringList& arguments) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(10'000)) {
        ip.kill();
        ip.waitForFinished();
        return -1;
    }
    return ip.exitStatus() == QProcess::NormalExit ? ip.exitCode() : -1;
}

// A host route that sends one lab address into the loopback interface instead of the
// bridge: traffic to it stays on this machine, and the lab now would send elsewhere.
class LoopbackRoute {
public:
    explicit LoopbackRoute(QString address) : address_(std::move(address) + QStringLiteral("/32")) {
        added_ = runIp({QStringLiteral("route"), QStringLiteral("add"), address_,
                        QStringLiteral("dev"), QStringLiteral("lo")}) == 0;
    }
    ~LoopbackRoute() {
        if (added_) {
            runIp({QStringLiteral("route"), QStringLiteral("del"), address_, QStringLiteral("dev"),
                   QStringLiteral("lo")});
        }
    }
    LoopbackRoute(const LoopbackRoute&) = delete;
    LoopbackRoute& operator=(const LoopbackRoute&) = delete;
    bool added() const { return added_; }

private:
    QString address_;
    bool added_ = false;
};

struct Check {
    int exitCode = -1;
    QString err;
};

Check labScriptCheck(int id) {
    QProcess script;
    script.start(QStringLiteral(NORVEX_LAB_SCRIPT),
                 {QStringLiteral("check"), QStringLiteral("--id"), QString::number(id)});
    Check result;
    if (script.waitForFinished(30'000) && script.exitStatus() == QProcess::NormalExit) {
        result.exitCode = script.exitCode();
    }
    result.err = QString::fromLocal8Bit(script.readAllStandardError());
    return result;
}

class LabRouteTest : public LabFixture {};

TEST_F(LabRouteTest, EveryAddressOfTheLabRoutesThroughItsBridge) {
    EXPECT_EQ(lab()->routeError(), QString()) << lab()->routeError().toStdString();
    const Check check = labScriptCheck(lab()->id());
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
}

TEST_F(LabRouteTest, AnAddressRoutedElsewhereIsReportedByBothGuards) {
    const QString stopped = host(QStringLiteral("stopped")).address;
    const QString running = host(QStringLiteral("running")).address;
    {
        const LoopbackRoute route(stopped);
        ASSERT_TRUE(route.added());

        const QString error = lab()->routeError();
        EXPECT_TRUE(error.contains(stopped + QStringLiteral(" (lo)"))) << error.toStdString();
        EXPECT_TRUE(error.contains(lab()->bridge())) << error.toStdString();
        EXPECT_FALSE(error.contains(running)) << error.toStdString();

        const Check check = labScriptCheck(lab()->id());
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_TRUE(check.err.contains(stopped + QStringLiteral(" (lo)")))
            << check.err.toStdString();
        EXPECT_FALSE(check.err.contains(running)) << check.err.toStdString();
    }
    EXPECT_EQ(lab()->routeError(), QString());
}

}  // namespace
}  // namespace peer
