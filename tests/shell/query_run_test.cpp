// One query end to end: the controller over real UDP on loopback (a responder that
// answers, stays silent, answers twice, sends an empty or oversized datagram; a refused
// port) and over the Winsock double for the failures loopback cannot produce.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <optional>

#include "platform/pointer.h"
#include "query/name_row_printer.h"
#include "query/node_status_request.h"
#include "recording_view.h"
#include "shell/query_controller.h"
#include "support/captures/captures.h"
#include "support/loopback_peer.h"
#include "support/qstring_printer.h"
#include "support/recording_message_boxes.h"
#include "support/recording_pointer.h"
#include "support/recording_program_end.h"
#include "support/winsock_double.h"

namespace basNetBios {
namespace {

using test_support::LoopbackPeer;

// nmbd's answer to our request (HOST01 <00> <03> <20>, LABGROUP <00> <1E>, no MAC).
QByteArray nmbdAnswer() {
    return nbns_test::datagram(nbns_test::capture("response-nmbd-to-ours"));
}

const std::vector<NameRow> kNmbdRows = {
    {QStringLiteral("HOST01         "), QStringLiteral("<00>"), QStringLiteral("UNIQUE"),
     QStringLiteral("Registered")},
    {QStringLiteral("HOST01         "), QStringLiteral("<03>"), QStringLiteral("UNIQUE"),
     QStringLiteral("Registered")},
    {QStringLiteral("HOST01         "), QStringLiteral("<20>"), QStringLiteral("UNIQUE"),
     QStringLiteral("Registered")},
    {QStringLiteral("LABGROUP       "), QStringLiteral("<00>"), QStringLiteral("GROUP"),
     QStringLiteral("Registered")},
    {QStringLiteral("LABGROUP       "), QStringLiteral("<1E>"), QStringLiteral("GROUP"),
     QStringLiteral("Registered")},
};

class QueryRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(winsock.WSAStartup(257, &data), 0);
        restart();
    }

    // A controller with the current settings.
    void restart() {
        query.emplace(view, settings);
        view.controller = &*query;
    }
    void TearDown() override { winsock.WSACleanup(); }

    void useResponder(const LoopbackPeer& responder) {
        view.target = QStringLiteral("127.0.0.1");
        settings.port = responder.port();
        restart();
    }

    // Presses "送信(&S)" with the results of an earlier query still on show, so that
    // clearing them can be seen.
    void press() {
        view.names = {NameRow{QStringLiteral("OLD"), QStringLiteral("<00>"),
                              QStringLiteral("UNIQUE"), QString()}};
        view.computerName = view.ipAddress = view.macAddress = QStringLiteral("old");
        view.targetFocused = false;
        view.statusHistory.clear();
        query->SendSequence();
    }

    void expectClearedWith(const QString& message) {
        EXPECT_EQ(view.status(), message);
        EXPECT_TRUE(view.names.empty());
        EXPECT_EQ(view.computerName, QString());
        EXPECT_EQ(view.ipAddress, QString());
        EXPECT_EQ(view.macAddress, QString());
        expectIdleAndClosed();
    }

    void expectIdleAndClosed() {
        EXPECT_TRUE(view.idle());
        EXPECT_EQ(pointer.shape(), platform::PointerShape::Default);
        EXPECT_EQ(query->gSocket, platform::INVALID_SOCKET);
        EXPECT_NE(query->gWaitState, kWaiting);
    }

    test_support::WinsockDouble winsock;
    platform::WSADATA data;
    test_support::RecordingMessageBoxes boxes;
    test_support::RecordingPointer pointer;
    test_support::RecordingProgramEnd programEnd;
    test_support::RecordingView view;
    QuerySettings settings{137, 500};
    std::optional<QueryController> query;
};

TEST_F(QueryRunTest, AnsweredQueryShowsTheNameTableAndEndsIdle) {
    LoopbackPeer responder({nmbdAnswer()});
    useResponder(responder);
    press();

    EXPECT_EQ(view.names, kNmbdRows);
    EXPECT_EQ(view.computerName, QStringLiteral("HOST01"));
    EXPECT_EQ(view.ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view.macAddress, QStringLiteral("000000000000"));
    EXPECT_EQ(view.status(), QString());
    expectIdleAndClosed();
    EXPECT_TRUE(boxes.boxes.empty());

    // The panel tells each step in turn.
    const QStringList steps = {QStringLiteral("ソケットが生成されました！"),
                               QStringLiteral("接続しました！"), QStringLiteral("データ送信中･･･"),
                               QStringLiteral("データ取得中･･･"),
                               QStringLiteral("レスポンス解析中･･･")};
    qsizetype from = 0;
    for (const QString& step : steps) {
        from = view.statusHistory.indexOf(step, from);
        EXPECT_GE(from, 0) << step.toStdString();
    }

    // Exactly one request, the 50 bytes, per press.
    const auto requests = responder.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = NodeStatusRequest();
    EXPECT_EQ(requests[0].bytes, nbns_test::Bytes(request.begin(), request.end()));
}

TEST_F(QueryRunTest, LeadingZerosAndSurroundingSpacesReachTheNormalAddress) {
    LoopbackPeer responder({nmbdAnswer()});
    useResponder(responder);
    view.target = QStringLiteral("  127.000.000.001  ");
    press();
    EXPECT_EQ(query->gTargetAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view.ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view.names.size(), kNmbdRows.size());
    EXPECT_EQ(view.target, QStringLiteral("  127.000.000.001  "));
}

TEST_F(QueryRunTest, SilentHostTimesOutWithResultsCleared) {
    LoopbackPeer responder;
    useResponder(responder);
    press();
    expectClearedWith(QStringLiteral("レスポンスがありません！"));
    EXPECT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(query->gWaitState, kTimedOut);
}

// The socket is connected to the host asked: a datagram from another port or another
// address is not its answer, and the query waits out its time.
TEST_F(QueryRunTest, AnswerFromElsewhereIsNotTheHostsAnswer) {
    const QByteArray answer = nmbdAnswer();
    struct Case {
        const char* name;
        test_support::Reply reply;
    };
    const Case cases[] = {
        {"another port", {{answer.begin(), answer.end()}, {}, true}},
        {"another address", {{answer.begin(), answer.end()}, {}, false, test_support::loopback(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer responder(
            [&c](const test_support::Request&, int) { return std::vector{c.reply}; });
        useResponder(responder);
        press();
        EXPECT_TRUE(responder.waitUntilAnswered(1));
        expectClearedWith(QStringLiteral("レスポンスがありません！"));
    }
}

TEST_F(QueryRunTest, SecondAnswerLeavesTheFirstAnswersResults) {
    LoopbackPeer responder(std::vector<QByteArray>{nmbdAnswer(), QByteArray(57, '\0')});
    useResponder(responder);
    press();
    // Give the second datagram time to arrive; the socket is closed, so nothing reads it.
    QTimer::singleShot(100, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.names, kNmbdRows);
    EXPECT_EQ(view.status(), QString());
    EXPECT_EQ(winsock.calls.recv, 1);
}

TEST_F(QueryRunTest, ReceiveOutcomesClearTheResults) {
    struct Case {
        const char* name;
        std::vector<QByteArray> replies;
        const char* message;
    };
    const Case cases[] = {
        {"empty datagram", {QByteArray()}, "切断されています！"},
        {"datagram larger than the buffer",
         {QByteArray(65507, 'x')},
         "データがバッファより大きいので切りつめられました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer responder(c.replies);
        useResponder(responder);
        press();
        expectClearedWith(QString::fromUtf8(c.message));
    }
}

TEST_F(QueryRunTest, FailedOrEmptyReceiveTellsWhatTheLayerReported) {
    struct Case {
        const char* name;
        test_support::WinsockDouble::RecvResult recv;
        const char* message;
    };
    const Case cases[] = {
        {"empty datagram after a reset", {0, platform::WSAECONNRESET}, "接続が切れました！"},
        {"empty datagram", {0, 0}, "切断されています！"},
        {"failed receive",
         {platform::SOCKET_ERROR, platform::WSAECONNRESET},
         "リモートホストから切断されました。"},
        {"failed receive, code without a text", {platform::SOCKET_ERROR, 10059}, "(10059)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer responder({nmbdAnswer()});
        useResponder(responder);
        winsock.recvResult = c.recv;
        press();
        expectClearedWith(QString::fromUtf8(c.message));
    }
}

TEST_F(QueryRunTest, RefusedPortEndsAtOnceWithTheReceiveError) {
    settings.port = test_support::closedLoopbackPort();
    settings.timeoutMs = 60000;  // a refusal must not wait for the timeout
    restart();
    view.target = QStringLiteral("127.0.0.1");
    press();
    expectClearedWith(QStringLiteral("接続が拒否されました。"));
    EXPECT_EQ(query->gWaitState, kAnswered);
}

TEST_F(QueryRunTest, AnswerAlreadyThereIsHandledInsideSelectReadNotify) {
    LoopbackPeer responder({nmbdAnswer()});
    useResponder(responder);
    settings.timeoutMs = 60000;
    restart();
    // Hold the query before it arms the notification until the answer is queued, so the
    // notification fires during SelectReadNotify's own pass of the event pump.
    view.onStatus = [&](const QString& text) {
        if (text == QStringLiteral("データ取得中･･･")) {
            EXPECT_TRUE(responder.waitUntilAnswered(1));
        }
    };
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        query->Timer();
    });
    watchdog.start(3000);
    press();
    EXPECT_FALSE(hung);
    EXPECT_EQ(view.names, kNmbdRows);
    EXPECT_EQ(view.status(), QString());
}

TEST_F(QueryRunTest, AnswerHandledAfterTheTimerFiredKeepsItsResults) {
    LoopbackPeer responder({nmbdAnswer()});
    useResponder(responder);
    // The timer fires while the answer is being handled, before the wait looks again.
    view.onStatus = [&](const QString& text) {
        if (text == QStringLiteral("レスポンス解析中･･･")) {
            query->Timer();
        }
    };
    press();
    EXPECT_EQ(view.names, kNmbdRows);
    EXPECT_EQ(view.status(), QString());
    EXPECT_EQ(query->gWaitState, kAnswered);
}

TEST_F(QueryRunTest, RejectedTargetsOpenNoSocket) {
    for (const char* target : {"MYPC", "", "0.0.0.0", "256.1.1.1", "1.2.3", "pc.example"}) {
        SCOPED_TRACE(target);
        view.target = QString::fromUtf8(target);
        boxes.boxes.clear();
        const int socketsBefore = winsock.calls.socket;
        press();
        expectClearedWith(QStringLiteral("IPアドレスが不正です！"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("IPアドレスが不正です！"));
        EXPECT_EQ(boxes.boxes[0].icon, platform::BoxIcon::Warning);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Norvex"));
        EXPECT_EQ(winsock.calls.socket, socketsBefore);
    }
}

TEST_F(QueryRunTest, SocketFailuresEndTheQueryWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<void(test_support::WinsockDouble&)> script;
        const char* message;
        int socketsClosed;
    };
    const Case cases[] = {
        {"socket not created", [](auto& w) { w.socketFails = platform::WSAEMFILE; },
         "接続できませんでした！", 0},
        {"connect failed", [](auto& w) { w.connectFails = platform::WSAENETUNREACH; },
         "接続できませんでした！", 1},
        {"send failed", [](auto& w) { w.sendFails = platform::WSAENETDOWN; },
         "データ送信に失敗しました！", 1},
        {"notification error", [](auto& w) { w.selectPostsError = platform::WSAENETDOWN; },
         "データ受信エラーが発生しました！", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer responder({nmbdAnswer()});
        useResponder(responder);
        winsock.socketFails.reset();
        winsock.connectFails.reset();
        winsock.sendFails.reset();
        winsock.selectPostsError.reset();
        c.script(winsock);
        const int closesBefore = winsock.calls.closesocket;
        const int socketsBefore = winsock.calls.socket;
        const int recvsBefore = winsock.calls.recv;
        press();
        expectClearedWith(QString::fromUtf8(c.message));
        // Every socket that was created is closed again, and nothing is read.
        EXPECT_EQ(winsock.calls.closesocket - closesBefore, c.socketsClosed);
        EXPECT_EQ(winsock.calls.socket - socketsBefore, 1);
        EXPECT_EQ(winsock.calls.recv, recvsBefore);
    }
}

TEST_F(QueryRunTest, SocketNotCreatedShowsTheErrorTextBeforeItIsReplaced) {
    winsock.socketFails = platform::WSAEMFILE;
    view.target = QStringLiteral("127.0.0.1");
    press();
    EXPECT_TRUE(view.statusHistory.contains(QStringLiteral(
        "ソケットを生成できませんでした！\r\n利用可能なファイル番号が存在しません。")));
    EXPECT_EQ(view.status(), QStringLiteral("接続できませんでした！"));
}

// The socket layer's procedures tell each step in panel 2: a message under way, then its
// outcome; CloseQuerySocket restores the idle controls in between, which clears the panel.
TEST_F(QueryRunTest, SocketLayerProceduresTellEachStep) {
    const QString closing = QStringLiteral("ソケットをクローズしています･･･");
    const QString closed = QStringLiteral("ソケットのクローズが完了しました！");
    ASSERT_TRUE(query->StartSocketLayer());
    EXPECT_EQ(view.statusHistory,
              (QStringList{QStringLiteral("ソケットを初期化しています･･･"),
                           QStringLiteral("ソケットの初期化が完了しました！")}));
    view.statusHistory.clear();
    query->CloseQuerySocket();
    EXPECT_EQ(view.statusHistory, (QStringList{closing, QString(), closed}));
    view.statusHistory.clear();
    query->ReleaseSocketLayer();
    EXPECT_EQ(view.statusHistory,
              (QStringList{closing, QString(), closed,
                           QStringLiteral("ソケットリソースを解放しています･･･"),
                           QStringLiteral("ソケットリソースが解放されました！")}));
    EXPECT_EQ(winsock.calls.unhookBlockingHook, 1);
    EXPECT_EQ(view.closeRequests, 0);
}

TEST_F(QueryRunTest, FailedSocketStartLeavesItsFirstStepAndClosesTheWindow) {
    winsock.startup = test_support::WinsockDouble::Startup{platform::WSASYSNOTREADY, {}};
    EXPECT_FALSE(query->StartSocketLayer());
    EXPECT_EQ(view.statusHistory, QStringList{QStringLiteral("ソケットを初期化しています･･･")});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("アプリケーションエラー！\r\n")));
    EXPECT_EQ(view.closeRequests, 1);
}

// Arming the read notification fails: nothing tells the query that the answer is there, and
// the timeout ends its wait without anything read.
TEST_F(QueryRunTest, FailedArmingEndsWithTheTimeout) {
    LoopbackPeer responder({nmbdAnswer()});
    useResponder(responder);
    winsock.selectFails = platform::WSAENOTSOCK;
    press();
    expectClearedWith(QStringLiteral("レスポンスがありません！"));
    EXPECT_EQ(query->gWaitState, kTimedOut);
    EXPECT_EQ(winsock.calls.asyncSelect, 1);
    EXPECT_EQ(winsock.calls.recv, 0);
    EXPECT_EQ(responder.requests().size(), 1u);
}

// A notification that reaches the window while no query waits, before the first query or
// after the socket of the last one was closed, reads from no socket: the results are
// cleared and the panel tells that the handle is no socket.
TEST_F(QueryRunTest, NotificationWithoutASocketReadsNothing) {
    const auto deliver = [&](platform::SOCKET socket) {
        view.targetFocused = false;
        test_support::WinsockDouble::injectNotification(&view, socket, 0);
        QCoreApplication::processEvents();
    };
    deliver(platform::INVALID_SOCKET);
    expectClearedWith(QStringLiteral("ソケット以外を指定しました。"));
    EXPECT_EQ(query->gWaitState, kAnswered);

    LoopbackPeer responder({nmbdAnswer()});
    useResponder(responder);
    press();
    ASSERT_EQ(view.names, kNmbdRows);
    deliver(winsock.lastSelect.socket);
    expectClearedWith(QStringLiteral("ソケット以外を指定しました。"));
    EXPECT_EQ(winsock.calls.recv, 3);
}

// The timeout counts from the press: the timer runs before the target is read and before
// any socket exists.
TEST_F(QueryRunTest, TimerStartsBeforeTheValidation) {
    for (const char* target : {"MYPC", "127.0.0.1"}) {
        SCOPED_TRACE(target);
        LoopbackPeer responder({nmbdAnswer()});
        useResponder(responder);
        view.target = QString::fromUtf8(target);
        int readsAtStart = -1;
        int socketsAtStart = -1;
        const int socketsBefore = winsock.calls.socket;
        view.targetReads = 0;
        view.onTimerStart = [&] {
            readsAtStart = view.targetReads;
            socketsAtStart = winsock.calls.socket - socketsBefore;
        };
        press();
        EXPECT_EQ(readsAtStart, 0);
        EXPECT_EQ(socketsAtStart, 0);
        EXPECT_GE(view.targetReads, 1);
        EXPECT_EQ(view.timerInterval, 500);
    }
}

// "データ送信中･･･" is written once send has returned, failed or not, and stands before the
// failure's own steps and text.
TEST_F(QueryRunTest, SendingStandsBeforeTheSendFailure) {
    LoopbackPeer responder({nmbdAnswer()});
    useResponder(responder);
    winsock.sendFails = platform::WSAENETDOWN;
    int sendsAtSending = -1;
    view.onStatus = [&](const QString& status) {
        if (status == QStringLiteral("データ送信中･･･")) {
            sendsAtSending = winsock.calls.send;
        }
    };
    press();
    EXPECT_EQ(sendsAtSending, 1);
    EXPECT_EQ(view.statusHistory,
              (QStringList{QStringLiteral("ソケットが生成されました！"),
                           QStringLiteral("接続しました！"), QStringLiteral("データ送信中･･･"),
                           QString(), QStringLiteral("ソケットをクローズしています･･･"), QString(),
                           QStringLiteral("ソケットのクローズが完了しました！"),
                           QStringLiteral("データ送信に失敗しました！")}));
    expectClearedWith(QStringLiteral("データ送信に失敗しました！"));
}

TEST(QuerySettingsTest, TheProgramQueriesPort137AndWaitsTenSeconds) {
    const QuerySettings settings;
    EXPECT_EQ(settings.port, 137);
    EXPECT_EQ(settings.timeoutMs, 10000);
}

}  // namespace
}  // namespace basNetBios
