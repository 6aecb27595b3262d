// Start-up of the window program beside a bare Qt Widgets window: the time from the
// process's start to its main window first shown, and the peak resident memory. Beside
// them, for reference, the bare window with one label of Japanese text: the share of
// start-up that is the font system's.
//
// The benchmark re-executes itself as child processes, alternating the kinds. The parent
// reads CLOCK_MONOTONIC just before fork(), so a child's time includes exec, the dynamic
// loader and Qt's own start-up. A child waits for the first expose event of its window,
// lets that event's painting finish, reports the elapsed time and its VmHWM (the peak
// resident set of the exec'ed image alone), and ends. The parent also takes ru_maxrss
// from wait4(), which on Linux counts the forked copy of the parent too.
//
//   startup_bench [runs]          default 15 runs of each kind, after one warm-up each

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_boxes.h"
#include "process_memory.h"
#include "shell/bas_norvex.h"
#include "shell/frm_norvex.h"
#include "shell/message_box_window.h"

namespace {

constexpr const char* kBare = "bare";
constexpr const char* kLabel = "label";
constexpr const char* kNorvex = "norvex";

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Ends the event loop once the first exposed window has been painted: the expose
// event's handler paints and flushes the backing store synchronously, and the zero
// timer runs right after it.
class FirstExposure : public QObject {
public:
    explicit FirstExposure(long long startNs) : startNs_(startNs) {}
    long long elapsedNs() const { return elapsedNs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!seen_ && event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
            seen_ = true;
            QTimer::singleShot(0, [this] {
                elapsedNs_ = monotonicNs() - startNs_;
                // exit(), not quit(): quit() closes the windows, and the main window's
                // unload ends the process.
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long startNs_;
    long long elapsedNs_ = -1;
    bool seen_ = false;
};

int runChild(const char* kind, long long startNs, char* program) {
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    FirstExposure exposure(startNs);
    app.installEventFilter(&exposure);

    // The same start-up as the program's main(); the program folder is this binary's.
    QtMessageBoxes boxes;
    const platform::Override<platform::MessageBoxes> useBoxes(boxes);
    std::unique_ptr<frmNorvex> norvex;
    std::unique_ptr<QWidget> bare;
    if (std::strcmp(kind, kNorvex) == 0) {
        norvex = basNorvex::Main(QCoreApplication::applicationDirPath());
        if (!norvex) {
            std::fprintf(stderr, "startup_bench: Norvex did not start\n");
            return 1;
        }
    } else {
        bare = std::make_unique<QWidget>();
        bare->setWindowTitle(QStringLiteral("bare"));
        bare->resize(364, 370);  // about the main window's size
        if (std::strcmp(kind, kLabel) == 0) {
            // Text brings in the font system: fontconfig's set-up and, for the Japanese,
            // a second font. Norvex pays this as every window with text does.
            auto* label = new QLabel(QStringLiteral("コンピュータ名 or IPアドレス"), bare.get());
            label->move(10, 10);
        }
        bare->show();
    }
    QApplication::exec();
    std::printf("%lld %ld\n", exposure.elapsedNs(), processMemoryKiB("VmHWM"));
    std::fflush(stdout);
    // The figures are out; the teardown is not part of start-up.
    ::_exit(0);
}

struct Sample {
    double ms = 0;
    long hwmKiB = 0;
    long maxrssKiB = 0;
};

bool runOnce(const char* kind, Sample& sample) {
    int out[2];
    if (::pipe(out) != 0) {
        return false;
    }
    const long long startNs = monotonicNs();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string start = std::to_string(startNs);
        const char* args[] = {"startup_bench", "--child", kind, start.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(args));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string reply;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer, sizeof(buffer))) > 0) {
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return false;
    }
    long long elapsedNs = -1;
    if (std::sscanf(reply.c_str(), "%lld %ld", &elapsedNs, &sample.hwmKiB) != 2 || elapsedNs < 0) {
        return false;
    }
    sample.ms = static_cast<double>(elapsedNs) / 1e6;
    sample.maxrssKiB = usage.ru_maxrss;
    return true;
}

template <class T>
double median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1
               ? static_cast<double>(values[n / 2])
               : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2;
}

struct Summary {
    double ms, minMs, maxMs, hwmMiB, maxrssMiB;
};

Summary summarise(const std::vector<Sample>& samples) {
    std::vector<double> ms;
    std::vector<long> hwm;
    std::vector<long> maxrss;
    for (const Sample& s : samples) {
        ms.push_back(s.ms);
        hwm.push_back(s.hwmKiB);
        maxrss.push_back(s.maxrssKiB);
    }
    return {median(ms), *std::min_element(ms.begin(), ms.end()),
            *std::max_element(ms.begin(), ms.end()), median(hwm) / 1024, median(maxrss) / 1024};
}

const char* choosePlatform() {
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM"); chosen != nullptr && *chosen) {
        return chosen;
    }
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display ? "xcb" : "offscreen";
}

int measure(int runs, const char* platformName) {
    std::printf(
        "start-up to the main window shown, %d runs of each (alternating, after one "
        "warm-up each), platform %s\n",
        runs, platformName);

    std::vector<Sample> bare;
    std::vector<Sample> label;
    std::vector<Sample> norvex;
    for (int run = -1; run < runs; ++run) {
        Sample b;
        Sample l;
        Sample n;
        if (!runOnce(kBare, b) || !runOnce(kLabel, l) || !runOnce(kNorvex, n)) {
            std::fprintf(stderr, "startup_bench: a child failed\n");
            return 1;
        }
        if (run >= 0) {
            bare.push_back(b);
            label.push_back(l);
            norvex.push_back(n);
        }
    }

    const Summary b = summarise(bare);
    const Summary l = summarise(label);
    const Summary n = summarise(norvex);
    std::printf("%-28s %10s %8s %8s %14s %14s\n", "", "median ms", "min ms", "max ms",
                "peak RSS MiB", "ru_maxrss MiB");
    for (const auto& [name, s] : {std::pair{"bare Qt window", b},
                                  std::pair{"bare window, one label", l}, std::pair{"Norvex", n}}) {
        std::printf("%-28s %10.1f %8.1f %8.1f %14.1f %14.1f\n", name, s.ms, s.minMs, s.maxMs,
                    s.hwmMiB, s.maxrssMiB);
    }
    std::printf(
        "Norvex / bare: start-up %.2fx, peak RSS %.2fx (ru_maxrss %.2fx); target at "
        "most 1.5x each\n",
        n.ms / b.ms, n.hwmMiB / b.hwmMiB, n.maxrssMiB / b.maxrssMiB);
    std::printf("Norvex / one label: start-up %.2fx, peak RSS %.2fx\n", n.ms / l.ms,
                n.hwmMiB / l.hwmMiB);
    return 0;
}

int runParent(int runs) {
    const char* platformName = choosePlatform();
    ::setenv("QT_QPA_PLATFORM", platformName, 1);
    // As in a desktop session; without it Qt warns on every start.
    char runtimeDir[] = "/tmp/startup_bench-XXXXXX";
    const bool ownRuntimeDir =
        std::getenv("XDG_RUNTIME_DIR") == nullptr && ::mkdtemp(runtimeDir) != nullptr;
    if (ownRuntimeDir) {
        ::setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    }
    const int result = measure(runs, platformName);
    if (ownRuntimeDir) {
        ::rmdir(runtimeDir);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        return runChild(argv[2], std::atoll(argv[3]), argv[0]);
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    return runParent(runs);
}
