// The window's query against real nmbd hosts: what the list shows must be what Samba's
// own client, nmblookup -A, reads from the same host; a host without nmbd refuses.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "peer/lab_fixture.h"
#include "shell/bas_norvex.h"
#include "shell/frm_norvex.h"
#include "support/recording_message_boxes.h"
#include "support/recording_program_end.h"

namespace peer {
namespace {

class WindowQueryPeerTest : public LabFixture {
protected:
    void SetUp() override {
        LabFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        window = basNorvex::Main(QCoreApplication::applicationDirPath());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void query(const QString& address) {
        window->findChild<QLineEdit*>(QStringLiteral("txtAddress"))->setText(address);
        window->findChild<QAbstractButton*>(QStringLiteral("cmdButton0"))->click();
    }
    QString box(const char* name) const {
        return window->findChild<QLineEdit*>(QLatin1String(name))->text();
    }
    QTreeWidget* list() const {
        return window->findChild<QTreeWidget*>(QStringLiteral("lstStatus"));
    }

    test_support::RecordingMessageBoxes boxes;
    test_support::RecordingProgramEnd programEnd;
    std::unique_ptr<frmNorvex> window;
};

TEST_F(WindowQueryPeerTest, ListShowsWhatNmblookupReads) {
    for (const LabHost& host : lab()->hostsIn(QStringLiteral("running"))) {
        SCOPED_TRACE(host.address.toStdString());
        const NmbLookupResult reference = lab()->nmblookup(host.address);
        ASSERT_TRUE(reference.answered);

        query(host.address);
        ASSERT_EQ(list()->topLevelItemCount(), static_cast<int>(reference.rows.size()));
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list()->topLevelItem(i);
            const NmbLookupRow& expected = reference.rows[static_cast<std::size_t>(i)];
            EXPECT_EQ(row->text(0), expected.name);
            EXPECT_EQ(
                row->text(1),
                QStringLiteral("<%1>").arg(expected.suffix, 2, 16, QLatin1Char('0')).toUpper());
            EXPECT_EQ(row->text(2), (expected.flags & 0x80) != 0 ? QStringLiteral("GROUP")
                                                                 : QStringLiteral("UNIQUE"));
        }
        EXPECT_EQ(box("txtComputerName"), host.name);
        EXPECT_EQ(box("txtIPAddress"), host.address);
        EXPECT_EQ(box("txtMACAddress"), QString(reference.macAddress).remove(QLatin1Char('-')));
        EXPECT_EQ(window->panelText(2), QString());
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(WindowQueryPeerTest, HostWithoutNmbdGivesTheRefusal) {
    query(host(QStringLiteral("stopped")).address);
    EXPECT_EQ(window->panelText(2), QStringLiteral("接続が拒否されました。"));
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_EQ(box("txtIPAddress"), QString());
    EXPECT_EQ(window->controller().gSocket, platform::INVALID_SOCKET);
}

}  // namespace
}  // namespace peer
