#pragma once

// Test suites against a lab of real nmbd peers: one lab per test process (ctest runs each
// case in its own), up for the whole suite. Without root or without Samba the cases are
// skipped, saying why; a lab that fails to come up fails them.

#include <gtest/gtest.h>

#include <memory>

#include "peer/lab.h"

namespace peer {

class LabFixture : public ::testing::Test {
public:
    // Two answering hosts, one whose nmbd is stopped, one address that stays silent.
    static void SetUpTestSuite() {
        skipReason() = Lab::unavailableReason();
        if (!skipReason().isEmpty()) {
            return;
        }
        lab() = std::make_unique<Lab>();
        upError() = lab()->up({.hosts = 2, .stopped = 1, .silent = 1});
    }
    static void TearDownTestSuite() { lab().reset(); }

protected:
    void SetUp() override {
        if (!skipReason().isEmpty()) {
            GTEST_SKIP() << skipReason().toStdString();
        }
        ASSERT_TRUE(upError().isEmpty()) << upError().toStdString();
    }

    // The one host of `state` that a case needs (a failure when the lab has none).
    static LabHost host(const QString& state, std::size_t index = 0) {
        const std::vector<LabHost> hosts = lab()->hostsIn(state);
        EXPECT_LT(index, hosts.size()) << "lab has too few hosts " << state.toStdString();
        return index < hosts.size() ? hosts[index] : LabHost{};
    }

    static std::unique_ptr<Lab>& lab() {
        static std::unique_ptr<Lab> instance;
        return instance;
    }

private:
    static QString& skipReason() {
        static QString reason;
        return reason;
    }
    static QString& upError() {
        static QString error;
        return error;
    }
};

}  // namespace peer
