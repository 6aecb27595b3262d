// The query run through the real main window on Qt's offscreen platform, against a UDP
// peer on 127.0.0.1 in this process:
// - the processor time the process uses while a query waits 10 seconds for an answer
//   that never comes;
// - the time from the peer's sendto() of the answer to the moment the name list holds
//   all its rows, for nmbd's real answer (5 names) and for a 255-name answer, and to the
//   return of the Send sequence.
//
//   query_bench [queries]          default 200 answered queries of each kind

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/bas_norvex.h"
#include "shell/frm_norvex.h"
#include "shell/query_texts.h"
#include "support/captures/captures.h"

// The system's socket headers come after the program's: its socket stand-in declares
// constants under names that they define as macros.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The target's name service on 127.0.0.1: receives each request on its own thread and
// answers with the current reply, or stays silent while there is none. It blocks in
// recvfrom(), so it costs no processor time while nothing arrives, and stamps the time
// right before each sendto().
class Responder {
public:
    Responder() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("query_bench: loopback socket");
            std::exit(1);
        }
        address_ = address;
        thread_ = std::thread([this] { serve(); });
    }
    ~Responder() {
        stop_ = true;
        // A datagram of our own wakes the blocked recvfrom().
        const int wake = ::socket(AF_INET, SOCK_DGRAM, 0);
        ::sendto(wake, "", 0, 0, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
        ::close(wake);
        thread_.join();
        ::close(fd_);
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    std::uint16_t port() const { return ntohs(address_.sin_port); }
    void answerWith(QByteArray reply) {
        const std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    long long takeSentAt() { return sentAtNs_.exchange(0); }
    int requests() const { return requests_; }

private:
    void serve() {
        std::vector<char> datagram(65536);
        while (true) {
            sockaddr_in peer{};
            socklen_t length = sizeof(peer);
            const ssize_t size = ::recvfrom(fd_, datagram.data(), datagram.size(), 0,
                                            reinterpret_cast<sockaddr*>(&peer), &length);
            if (stop_) {
                return;
            }
            if (size < 0) {
                continue;
            }
            ++requests_;
            QByteArray reply;
            {
                const std::lock_guard lock(mutex_);
                reply = reply_;
            }
            if (!reply.isEmpty()) {
                sentAtNs_ = nowNs();
                ::sendto(fd_, reply.constData(), static_cast<size_t>(reply.size()), 0,
                         reinterpret_cast<sockaddr*>(&peer), length);
            }
        }
    }

    int fd_ = -1;
    sockaddr_in address_{};
    std::mutex mutex_;
    QByteArray reply_;
    std::atomic<long long> sentAtNs_{0};
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

QByteArray nmbdAnswer() {
    const nbns_test::Bytes answer = nbns_test::capture("response-nmbd-to-ours");
    return QByteArray(reinterpret_cast<const char*>(answer.data()),
                      static_cast<qsizetype>(answer.size()));
}

// nmbd's answer grown to 255 entries (the most NUM_NAMES can say): ASCII, code page 932
// double-byte and half-width katakana names with mixed flags, then the adapter address
// and the statistics.
QByteArray fullAnswer(const QByteArray& nmbd) {
    constexpr int kNumNamesOffset = 56;
    constexpr int kEntries = 255;
    static constexpr const char* kNames[] = {"WORKSTATION-042", "\x93\xFA\x96\x7B\x8C\xEA",
                                             "\xCE\xBD\xC4\xC3\xBD\xC4"};
    QByteArray answer = nmbd.left(kNumNamesOffset);
    answer.append(static_cast<char>(kEntries));
    for (int i = 0; i < kEntries; ++i) {
        QByteArray entry(15, ' ');  // 15 name bytes, suffix, two flag bytes
        const QByteArray name(kNames[i % 3]);
        entry.replace(0, name.size(), name);
        entry.append(static_cast<char>(i % 0x21));
        entry.append(static_cast<char>(i % 2 == 0 ? 0x04 : 0x84));
        entry.append('\0');
        answer.append(entry);
    }
    answer.append("\x00\x15\x5d\x01\x02\x03", 6);
    answer.append(QByteArray(40, '\0'));
    return answer;
}

double cpuMs(const rusage& usage) {
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void measureUnansweredWait(frmNorvex& window, Responder& responder) {
    responder.answerWith({});
    rusage before{};
    rusage after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    window.cmdButton_Click(0);
    const auto end = Clock::now();
    ::getrusage(RUSAGE_SELF, &after);

    const double wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    const double usedMs = cpuMs(after) - cpuMs(before);
    const bool timedOut = window.panelText(2) == basNetBios::texts::kNoResponse;
    std::printf("cpu during 10 s wait: %.3f %% (%.1f ms of %.0f ms)%s; target at most 1 %%\n",
                100.0 * usedMs / wallMs, usedMs, wallMs,
                timedOut ? "" : "  [the query did NOT end in its timeout]");
}

struct Percentiles {
    double median, p95, max;
};

Percentiles percentiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
    };
    return {at(0.5), at(0.95), values.back()};
}

void measureAnswers(frmNorvex& window, Responder& responder, const char* label,
                    const QByteArray& answer, int expectedRows, int queries) {
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lstStatus"));
    long long filledAtNs = 0;
    const auto connection = QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (filledAtNs == 0 && list->topLevelItemCount() == expectedRows) {
            filledAtNs = nowNs();
        }
    });

    responder.answerWith(answer);
    std::vector<double> toFilled;
    std::vector<double> toReturned;
    int failed = 0;
    for (int i = 0; i < queries; ++i) {
        filledAtNs = 0;
        responder.takeSentAt();
        window.cmdButton_Click(0);
        const long long returnedAtNs = nowNs();
        const long long sentAtNs = responder.takeSentAt();
        if (sentAtNs == 0 || filledAtNs == 0 || list->topLevelItemCount() != expectedRows) {
            ++failed;
        } else {
            toFilled.push_back(static_cast<double>(filledAtNs - sentAtNs) / 1e3);
            toReturned.push_back(static_cast<double>(returnedAtNs - sentAtNs) / 1e3);
        }
        // Let the window paint the list between queries, as it would for a user.
        QCoreApplication::processEvents();
    }
    QObject::disconnect(connection);

    if (toFilled.empty()) {
        std::printf("%s: no query filled the list (%d failed)\n", label, failed);
        return;
    }
    const Percentiles filled = percentiles(toFilled);
    const Percentiles returned = percentiles(toReturned);
    std::printf("%-24s sendto -> list filled:   median %7.0f us  p95 %7.0f us  max %7.0f us\n",
                label, filled.median, filled.p95, filled.max);
    std::printf(
        "%-24s sendto -> query ended:   median %7.0f us  p95 %7.0f us  max %7.0f us"
        "  (%zu queries, %d failed)\n",
        "", returned.median, returned.p95, returned.max, toFilled.size(), failed);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int queries = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 200;

    Responder responder;
    const auto window = basNorvex::Main(QCoreApplication::applicationDirPath(),
                                        basNetBios::QuerySettings{responder.port(), 10000});
    if (!window || !QTest::qWaitForWindowExposed(window.get())) {
        std::fprintf(stderr, "query_bench: the main window did not start\n");
        return 1;
    }
    window->findChild<QLineEdit*>(QStringLiteral("txtAddress"))
        ->setText(QStringLiteral("127.0.0.1"));

    measureUnansweredWait(*window, responder);
    const QByteArray nmbd = nmbdAnswer();
    measureAnswers(*window, responder, "nmbd answer (5 names)", nmbd, 5, queries);
    measureAnswers(*window, responder, "255 names", fullAnswer(nmbd), 255, queries);
    std::printf("requests received by the peer: %d (one per query)\n", responder.requests());
    // Ends like the program: the window's unload releases the socket layer.
    window->close();
    return 0;
}
