// The help viewer with help files that a user may be handed: the shipped one, large plain
// ones, and hostile ones (images and style sheets that are devices, FIFOs or lie outside the
// help file's folder, deep nesting, one endless word, many elements). For each: the time
// from the request to the document laid out and painted, the peak resident memory, and
// what the viewer shows.
//
// Each case runs in a child process of its own, with an address-space limit, that the
// parent ends when it takes longer than the limit: a blocked or runaway viewer is a
// figure, not a hung benchmark.
//
// Beside them, "random": documents of random structure near the bounds, shown one after the
// other in one child, with the slowest shown and the slowest refused.
//
//   help_viewer_bench [--limit SECONDS] [--random COUNT] [CASE...]
//                     default every case, 60 s each, 200 random documents
//   help_viewer_bench --file PATH...        help files of your own

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "info/help_viewer_window.h"
#include "process_memory.h"

namespace {

// The child's address space: enough for Qt and any sound document, far below the machine.
constexpr rlim_t kAddressSpaceLimit = 4ULL * 1024 * 1024 * 1024;

QByteArray repeated(const QByteArray& part, int times) {
    QByteArray all;
    all.reserve(part.size() * times);
    for (int i = 0; i < times; ++i) {
        all += part;
    }
    return all;
}

QByteArray html(const QByteArray& body) {
    return "<html><body>" + body + "</body></html>";
}

// A case writes its help file (and what it points at) into an empty folder.
struct Case {
    const char* name;
    std::function<void(const QDir& folder)> make;
};

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

void writeHelp(const QDir& folder, const QByteArray& content) {
    writeFile(folder.filePath(QStringLiteral("Norvex.hlp")), content);
}

std::vector<Case> cases() {
    return {
        {"shipped",
         [](const QDir& folder) {
             QFile shipped(QStringLiteral(NORVEX_SHIPPED_HELP_FILE));
             if (!shipped.open(QIODevice::ReadOnly)) {
                 std::exit(2);
             }
             writeHelp(folder, shipped.readAll());
         }},
        {"words-1MiB",
         [](const QDir& folder) {
             writeHelp(folder, html(repeated("<p>" + repeated("word ", 200) + "</p>\n", 1040)));
         }},
        {"japanese-1MiB",
         [](const QDir& folder) {
             writeHelp(
                 folder,
                 html(repeated("<p>" + repeated("名前テーブルを問い合わせます。", 20) + "</p>\n",
                               1200)));
         }},
        {"img-dev-zero",
         [](const QDir& folder) { writeHelp(folder, html("<img src=\"/dev/zero\">")); }},
        {"img-fifo",
         [](const QDir& folder) {
             ::mkfifo(qPrintable(folder.filePath(QStringLiteral("pipe.png"))), 0600);
             writeHelp(folder, html("<p>a</p><img src=\"pipe.png\">"));
         }},
        {"img-symlink-dev-zero",
         [](const QDir& folder) {
             QFile::link(QStringLiteral("/dev/zero"), folder.filePath(QStringLiteral("zero.png")));
             writeHelp(folder, html("<img src=\"zero.png\">"));
         }},
        {"img-outside",
         [](const QDir& folder) {
             writeHelp(folder, html("<img src=\"../../../../../../etc/passwd\"><img "
                                    "src=\"file:///etc/hostname\">"));
         }},
        {"stylesheet-dev-zero",
         [](const QDir& folder) {
             writeHelp(folder,
                       "<html><head><link rel=\"stylesheet\" "
                       "href=\"/dev/zero\"></head><body><p>a</p></body></html>");
         }},
        {"css-background-fifo",
         [](const QDir& folder) {
             ::mkfifo(qPrintable(folder.filePath(QStringLiteral("bg.png"))), 0600);
             writeHelp(folder, html("<table background=\"bg.png\"><tr><td "
                                    "style=\"background-image: url(bg.png)\">a</td></tr></table>"));
         }},
        {"img-40000x40000",
         [](const QDir& folder) {
             // A PNG header that claims 40,000 × 40,000 pixels: 6.4 GB once decoded.
             QImage small(1, 1, QImage::Format_RGB32);
             small.fill(Qt::white);
             small.save(folder.filePath(QStringLiteral("small.png")));
             QFile png(folder.filePath(QStringLiteral("small.png")));
             png.open(QIODevice::ReadOnly);
             QByteArray bytes = png.readAll();
             const uchar side[4] = {0x00, 0x00, 0x9C, 0x40};
             bytes.replace(16, 4, reinterpret_cast<const char*>(side), 4);
             bytes.replace(20, 4, reinterpret_cast<const char*>(side), 4);
             writeFile(folder.filePath(QStringLiteral("big.png")), bytes);
             writeHelp(folder, html("<img src=\"big.png\">"));
         }},
        {"tables-20000",
         [](const QDir& folder) {
             writeHelp(folder, html(repeated("<table><tr><td>", 20000) + "x"));
         }},
        {"tables-closed-20000",
         [](const QDir& folder) {
             writeHelp(folder, html(repeated("<table><tr><td>", 20000) + "x" +
                                    repeated("</td></tr></table>", 20000)));
         }},
        {"blockquotes-40000",
         [](const QDir& folder) {
             writeHelp(folder, html(repeated("<blockquote>", 40000) + "x"));
         }},
        {"divs-60000",
         [](const QDir& folder) { writeHelp(folder, html(repeated("<div>", 60000) + "x")); }},
        {"lists-30000",
         [](const QDir& folder) { writeHelp(folder, html(repeated("<ul><li>", 30000) + "x")); }},
        {"spans-60000",
         [](const QDir& folder) { writeHelp(folder, html(repeated("<b>", 60000) + "x")); }},
        {"word-1040000",
         [](const QDir& folder) {
             writeHelp(folder, html("<p>" + QByteArray(1040000, 'a') + "</p>"));
         }},
        {"pre-line-1MiB",
         [](const QDir& folder) {
             writeHelp(folder, html("<pre>" + repeated("a b ", 260000) + "</pre>"));
         }},
        {"nowrap-1MiB",
         [](const QDir& folder) {
             writeHelp(folder, html("<p style=\"white-space: nowrap\">" + repeated("a b ", 260000) +
                                    "</p>"));
         }},
        {"elements-flat-1MiB",
         [](const QDir& folder) { writeHelp(folder, html(repeated("<b>x</b>", 130000))); }},
        {"table-cells-1MiB",
         [](const QDir& folder) {
             writeHelp(folder,
                       html("<table><tr>" + repeated("<td>x</td>", 104000) + "</tr></table>"));
         }},
        {"table-rows-1MiB",
         [](const QDir& folder) {
             writeHelp(folder,
                       html("<table>" + repeated("<tr><td>x</td></tr>", 54000) + "</table>"));
         }},
        {"paragraphs-1MiB",
         [](const QDir& folder) { writeHelp(folder, html(repeated("<p>x</p>", 130000))); }},
        // Just inside one bound each: what the viewer still shows.
        {"at-depth-254",
         [](const QDir& folder) {
             writeHelp(folder, html(repeated(repeated("<blockquote>", 254) + "x" +
                                                 repeated("</blockquote>", 254),
                                             39)));
         }},
        {"at-elements-9990",
         [](const QDir& folder) { writeHelp(folder, html(repeated("<p>x</p>", 9990))); }},
        {"at-words-1000",
         [](const QDir& folder) {
             writeHelp(folder, html(repeated("<p>" + QByteArray(1000, 'a') + "</p>", 1040)));
         }},
        {"at-work-table-text",
         [](const QDir& folder) {
             writeHelp(folder,
                       html("<table><tr><td>" + repeated("word ", 80000) + "</td></tr></table>"));
         }},
        {"at-height-font-100",
         [](const QDir& folder) {
             writeHelp(folder,
                       html("<p style=\"font-size:100px\">" + repeated("word ", 14000) + "</p>"));
         }},
    };
}

// What the viewer shows, short: the reason of its own message, or the document's start.
QByteArray shownText(const HelpViewerWindow& viewer) {
    QString shown = viewer.browser()->toPlainText().simplified();
    shown.replace(QChar::ObjectReplacementCharacter, QStringLiteral("[image]"));
    if (shown.startsWith(QStringLiteral("ヘルプ ファイル "))) {
        // The message without the folder: its last sentence says why.
        const QStringList sentences = shown.split(u'。', Qt::SkipEmptyParts);
        return "message: " + sentences.value(sentences.size() - 1).trimmed().toUtf8();
    }
    return shown.left(36).toUtf8();
}

// In the child: shows each help file in turn, lays the whole document out and paints the
// window. Writes a line "<ms> <peak KiB> <shown text>" for each to fd.
[[noreturn]] void runChild(const QStringList& helpFiles, int fd) {
    const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "help_viewer_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    auto* viewer = new HelpViewerWindow;
    viewer->show();
    QCoreApplication::processEvents();
    for (const QString& helpFile : helpFiles) {
        QElapsedTimer timer;
        timer.start();
        viewer->showContents(helpFile);
        viewer->browser()->document()->documentLayout()->documentSize();
        viewer->grab();
        QCoreApplication::processEvents();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const QByteArray report = QByteArray::number(ms, 'f', 1) + ' ' +
                                  QByteArray::number(processMemoryKiB("VmHWM")) + ' ' +
                                  shownText(*viewer) + '\n';
        static_cast<void>(::write(fd, report.constData(), static_cast<std::size_t>(report.size())));
    }
    std::_Exit(0);
}

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The child's lines, or why there are none: ended over the limit, killed.
struct ChildRun {
    QList<QByteArray> lines;
    std::string failure;
};

ChildRun runInChild(const QStringList& helpFiles, double limitSeconds) {
    int report[2];
    if (::pipe(report) != 0) {
        std::exit(2);
    }
    const pid_t child = fork();
    if (child == 0) {
        ::close(report[0]);
        runChild(helpFiles, report[1]);
    }
    ::close(report[1]);
    const double start = monotonicSeconds();
    int status = 0;
    bool ended = false;
    while (!ended && monotonicSeconds() - start < limitSeconds) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended) {
            ::usleep(20000);
        }
    }
    ChildRun run;
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        run.failure = "over " + std::to_string(static_cast<int>(limitSeconds)) + " s, ended";
    }
    QByteArray all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        all.append(buffer, n);
    }
    ::close(report[0]);
    run.lines = all.split('\n');
    run.lines.removeAll(QByteArray());
    if (ended && WIFSIGNALED(status)) {
        run.failure =
            "killed by signal " + std::to_string(WTERMSIG(status)) + " (address space limit 4 GiB)";
    }
    return run;
}

void printLine(const char* name, qint64 size, const QByteArray& ms, const QByteArray& peak,
               const QByteArray& shown) {
    std::printf("%-22s %9lld  %10s  %9s  %s\n", name, static_cast<long long>(size), ms.constData(),
                peak.constData(), shown.constData());
    std::fflush(stdout);
}

// Runs one case and prints its line.
void runCase(const Case& one, double limitSeconds) {
    QTemporaryDir folder;
    one.make(QDir(folder.path()));
    const QString helpFile = QDir(folder.path()).filePath(QStringLiteral("Norvex.hlp"));
    const ChildRun run = runInChild({helpFile}, limitSeconds);
    const qint64 size = QFileInfo(helpFile).size();
    if (run.lines.isEmpty()) {
        printLine(one.name, size, "-", "-", QByteArray::fromStdString(run.failure));
        return;
    }
    const QList<QByteArray> parts = run.lines[0].split(' ');
    printLine(one.name, size, parts.value(0), parts.value(1),
              run.lines[0].mid(parts.value(0).size() + parts.value(1).size() + 2));
}

// A document of random structure near the bounds: nesting, tables with spans and padding,
// lists, styles with large lengths, words of up to 1,200 characters.
QByteArray randomDocument(std::mt19937& random) {
    // Table parts less often than the rest: each table around a text doubles its cost.
    static const std::vector<QByteArray> tags = {
        "table", "tr",   "td", "th",   "tbody", "div", "p",    "b", "i",      "blockquote",
        "ul",    "ol",   "li", "span", "pre",   "h2",  "font", "a", "center", "dl",
        "dt",    "dd",   "br", "hr",   "div",   "p",   "b",    "i", "span",   "blockquote",
        "li",    "font", "a",  "h2",   "p",     "b",   "span", "i", "div",    "li"};
    static const std::vector<QByteArray> attributes = {"colspan=\"%\"",
                                                       "rowspan=\"%\"",
                                                       "cellpadding=\"%\"",
                                                       "border=\"%\"",
                                                       "width=\"%\"",
                                                       "style=\"padding:%px\"",
                                                       "style=\"font-size:%px\"",
                                                       "style=\"white-space:nowrap\"",
                                                       "style=\"margin-left:%px\"",
                                                       "size=\"%\"",
                                                       "style=\"line-height:%px\""};
    const auto below = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    // Each document draws its own scale, so that some stay inside every bound and others
    // cross one or several.
    const int steps = 50 + below(below(4) == 0 ? 30000 : 6000);
    const int deepest = 1 + below(below(4) == 0 ? 400 : 40);
    const int longestWord = 1 + below(below(4) == 0 ? 1500 : 60);
    const int largest = below(4) == 0 ? 12000 : 200;
    const int largestFont = below(4) == 0 ? 130 : 100;
    QByteArray out = "<html><body>";
    std::vector<QByteArray> open;
    for (int step = 0; step < steps && out.size() < 1000 * 1000; ++step) {
        const int choice = below(100);
        if (choice < 40 && static_cast<int>(open.size()) < deepest) {
            const QByteArray& tag =
                tags[static_cast<std::size_t>(below(static_cast<int>(tags.size())))];
            out += '<' + tag;
            for (int a = below(3); a > 0; --a) {
                QByteArray attribute = attributes[static_cast<std::size_t>(
                    below(static_cast<int>(attributes.size())))];
                attribute.replace(
                    '%',
                    QByteArray::number(below(attribute.contains("font") ? largestFont : largest)));
                out += ' ' + attribute;
            }
            out += '>';
            if (tag != "br" && tag != "hr") {
                open.push_back(tag);
            }
        } else if (choice < 75 && !open.empty()) {
            out += "</" + open.back() + '>';
            open.pop_back();
        } else {
            for (int w = below(40); w >= 0; --w) {
                out += QByteArray(1 + below(below(10) == 0 ? longestWord : 12),
                                  'a' + static_cast<char>(below(26))) +
                       ' ';
            }
        }
    }
    return out;
}

// Many random documents in one child: how many the viewer showed and refused, and the
// slowest of each.
void runRandom(int count, double limitSeconds) {
    QTemporaryDir folder;
    QStringList helpFiles;
    std::mt19937 random(20240611);
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString sub = QDir(folder.path()).filePath(QString::number(i));
        QDir().mkdir(sub);
        const QByteArray document = randomDocument(random);
        bytes += document.size();
        writeHelp(QDir(sub), document);
        helpFiles << QDir(sub).filePath(QStringLiteral("Norvex.hlp"));
    }
    const ChildRun run = runInChild(helpFiles, limitSeconds);
    int shown = 0;
    double slowestShown = 0;
    double slowestRefused = 0;
    QByteArray peak = "-";
    std::map<std::string, int> reasons;
    for (const QByteArray& line : run.lines) {
        const QList<QByteArray> parts = line.split(' ');
        const double ms = parts.value(0).toDouble();
        peak = parts.value(1);
        if (const qsizetype at = line.indexOf("message: "); at >= 0) {
            slowestRefused = std::max(slowestRefused, ms);
            ++reasons[line.mid(at + 9).toStdString()];
        } else {
            ++shown;
            slowestShown = std::max(slowestShown, ms);
        }
    }
    const QByteArray name = "random-" + QByteArray::number(count);
    const QByteArray summary =
        QByteArray::number(shown) + " shown (slowest " + QByteArray::number(slowestShown, 'f', 1) +
        " ms), " + QByteArray::number(run.lines.size() - shown) + " refused (slowest " +
        QByteArray::number(slowestRefused, 'f', 1) + " ms)" +
        (run.failure.empty() ? QByteArray()
                             : ", " + QByteArray::fromStdString(run.failure) + " at #" +
                                   QByteArray::number(run.lines.size()));
    printLine(name.constData(), bytes / std::max(count, 1),
              QByteArray::number(std::max(slowestShown, slowestRefused), 'f', 1), peak, summary);
    for (const auto& [reason, times] : reasons) {
        std::printf("%26d × %s\n", times, reason.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    double limitSeconds = 60;
    int randomCount = 200;
    std::vector<std::string> chosen;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
            limitSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) {
            randomCount = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) {
            files.emplace_back(argv[++i]);
        } else {
            chosen.emplace_back(argv[i]);
        }
    }
    std::printf("%-22s %9s  %10s  %9s  %s\n", "case", "bytes", "shown ms", "peak KiB",
                "what the viewer shows");
    std::vector<Case> all = cases();
    for (const std::string& file : files) {
        all.push_back({file.c_str(), [file](const QDir& folder) {
                           QFile given(QString::fromStdString(file));
                           if (!given.open(QIODevice::ReadOnly)) {
                               std::exit(2);
                           }
                           writeHelp(folder, given.readAll());
                       }});
    }
    const auto wanted = [&](const std::string& name) {
        return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
    };
    for (const Case& one : all) {
        if ((files.empty() && wanted(one.name)) ||
            std::find(files.begin(), files.end(), one.name) != files.end()) {
            runCase(one, limitSeconds);
        }
    }
    if (files.empty() && randomCount > 0 && wanted("random")) {
        runRandom(randomCount, limitSeconds * 5);
    }
    return 0;
}
