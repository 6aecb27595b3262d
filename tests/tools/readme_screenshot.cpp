// Draws the main window as a user sees it right after start-up, on Qt's offscreen
// platform, into a PNG file: the picture in the README.
//
//   readme_screenshot <output.png>

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <cstdio>

#include "shell/bas_norvex.h"
#include "shell/frm_norvex.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Resolved before start-up makes the program's folder the current folder.
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const auto window = basNorvex::Main(QCoreApplication::applicationDirPath());
    if (!window) {
        return 1;
    }
    QApplication::processEvents();
    return window->grab().save(output) ? 0 : 1;
}
