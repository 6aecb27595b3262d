// The window's memory over many answered queries: queries through the real main window on
// Qt's offscreen platform against a responder on 127.0.0.1 that answers each with nmbd's
// reply (5 names). Before the first query, after 10 for warming up and after every tenth
// of the run it prints the resident set and the heap's bytes in use (malloc's own count),
// and at the end the growth of each per query after the warm-up. Resident memory that grows while
// the heap in use stays flat is memory the allocator keeps after it was freed, not a leak.
//
// With --screen-reader every header and cell of the list is read after each query, as a
// screen reader (or the X session tests, over AT-SPI) reads it.
//
//   query_soak_bench [--screen-reader] [queries]     default 990 queries after the warm-up
//   QT_QPA_PLATFORM=xcb query_soak_bench    in an X session

#include <malloc.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "process_memory.h"
#include "shell/bas_norvex.h"
#include "shell/frm_norvex.h"
#include "support/captures/captures.h"
#include "support/loopback_peer.h"

namespace {

constexpr int kWarmUp = 10;

QByteArray nmbdAnswer() {
    const nbns_test::Bytes answer = nbns_test::capture("response-nmbd-to-ours");
    return QByteArray(reinterpret_cast<const char*>(answer.data()),
                      static_cast<qsizetype>(answer.size()));
}

struct Memory {
    long residentKiB;
    double heapKiB;  // in use: small blocks and mapped ones
};

Memory memoryNow() {
    const struct mallinfo2 heap = mallinfo2();
    return {processMemoryKiB("VmRSS"), static_cast<double>(heap.uordblks + heap.hblkhd) / 1024};
}

// Reads every header and cell of the list as a screen reader does, through its table
// interface; the characters read.
qsizetype readAsScreenReader(QTreeWidget& list) {
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&list);
    QAccessibleTableInterface* table = tree != nullptr ? tree->tableInterface() : nullptr;
    qsizetype read = 0;
    for (int column = 0; table != nullptr && column < table->columnCount(); ++column) {
        read += tree->child(column)->text(QAccessible::Name).size();
        for (int row = 0; row < table->rowCount(); ++row) {
            read += table->cellAt(row, column)->text(QAccessible::Name).size();
        }
    }
    return read;
}

// Runs `count` queries; false when one did not fill the list with the answer's names.
bool runQueries(frmNorvex& window, QTreeWidget& list, test_support::LoopbackPeer& responder,
                bool screenReader, int count) {
    for (int i = 0; i < count; ++i) {
        window.cmdButton_Click(0);
        // Let the window paint between queries, as it would for a user.
        QCoreApplication::processEvents();
        if (list.topLevelItemCount() != 5 || (screenReader && readAsScreenReader(list) == 0)) {
            return false;
        }
        // The requests are the responder's memory, not the window's.
        responder.forgetRequests();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise: QT_QPA_PLATFORM=xcb under an X server measures what
    // a desktop adds (the window system's connection, accessibility).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    bool screenReader = false;
    int queries = 990;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screen-reader") == 0) {
            screenReader = true;
        } else {
            queries = std::max(10, std::atoi(argv[i]));
        }
    }

    test_support::LoopbackPeer responder({nmbdAnswer()});
    const auto window = basNorvex::Main(QCoreApplication::applicationDirPath(),
                                        basNetBios::QuerySettings{responder.port(), 10000});
    if (!window || !QTest::qWaitForWindowExposed(window.get())) {
        std::fprintf(stderr, "query_soak_bench: the main window did not start\n");
        return 1;
    }
    window->findChild<QLineEdit*>(QStringLiteral("txtAddress"))
        ->setText(QStringLiteral("127.0.0.1"));
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("lstStatus"));

    // The first queries load what every later one uses: the fonts of the list and the
    // status bar, their glyphs, the list's rows.
    std::printf("%8s  %12s  %12s\n", "queries", "resident KiB", "heap in use KiB");
    const Memory shown = memoryNow();
    std::printf("%8s  %12ld  %12.0f\n", "none", shown.residentKiB, shown.heapKiB);
    if (!runQueries(*window, *list, responder, screenReader, kWarmUp)) {
        std::fprintf(stderr, "query_soak_bench: a query got no answer\n");
        return 1;
    }
    const Memory start = memoryNow();
    std::printf("%8s  %12ld  %12.0f\n", "warm-up", start.residentKiB, start.heapKiB);
    const int step = queries / 10;
    Memory end = start;
    for (int done = 0; done < queries;) {
        const int now = std::min(step, queries - done);
        if (!runQueries(*window, *list, responder, screenReader, now)) {
            std::fprintf(stderr, "query_soak_bench: a query got no answer\n");
            return 1;
        }
        done += now;
        end = memoryNow();
        std::printf("%8d  %12ld  %12.0f\n", done, end.residentKiB, end.heapKiB);
    }
    std::printf("growth per query: resident %.3f KiB, heap in use %.3f KiB (%d queries)\n",
                static_cast<double>(end.residentKiB - start.residentKiB) / queries,
                (end.heapKiB - start.heapKiB) / queries, queries);
    window->close();
    return 0;
}
