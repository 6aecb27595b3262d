// Draws the main window as a user sees it after an answer, on Qt's offscreen platform, into
// a PNG file: the picture in the README. The target is a responder on 127.0.0.1 that
// answers with a scripted name table, and the local host is named by the Winsock double,
// so the picture is the same on every machine.
//
//   readme_screenshot <output.png>

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>

#include "shell/bas_norvex.h"
#include "shell/frm_norvex.h"
#include "support/loopback_peer.h"
#include "support/nbns_datagram.h"
#include "support/winsock_double.h"

namespace {

QByteArray answer() {
    using nbns_test::cp932;
    return nbns_test::nodeStatusAnswer(
        {
            {"NORVEX-PC", 0x00, 0x0400},
            {"WORKGROUP", 0x00, 0x8400},
            {"NORVEX-PC", 0x20, 0x0400},
            {"NORVEX-PC", 0x03, 0x0400},
            {"WORKGROUP", 0x1E, 0x8400},
            {"WORKGROUP", 0x1D, 0x0400},
            {"\x01\x02__MSBROWSE__\x02", 0x01, 0x8400},
            {cp932(QStringLiteral("営業部サーバ")), 0x20, 0x0400},
            {"ADMINISTRATOR", 0x03, 0x0400},
        },
        {0x00, 0x0C, 0x29, 0x0A, 0x1B, 0x2C});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Resolved before start-up makes the program's folder the current folder.
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

    test_support::WinsockDouble winsock;
    winsock.localHostName = "NORVEX-PC";
    winsock.hosts["NORVEX-PC"] = {127, 0, 0, 1};
    test_support::LoopbackPeer target({answer()});

    const auto window =
        basNorvex::Main(QCoreApplication::applicationDirPath(), {target.port(), 5000});
    if (!window) {
        return 1;
    }
    window->findChild<QAbstractButton*>(QStringLiteral("cmdButton0"))->click();
    QApplication::processEvents();
    const bool saved = window->grab().save(output);
    return saved && target.requests().size() == 1 ? 0 : 1;
}
