#include <QApplication>
#include <cstdio>
#include <cstring>

#include "platform/message_boxes.h"
#include "shell/bas_norvex.h"
#include "shell/frm_norvex.h"
#include "shell/message_box_window.h"
#include "product/application.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %d.%d.%d\n", qPrintable(norvex::kApplicationTitle), norvex::kVersionMajor,
                    norvex::kVersionMinor, norvex::kVersionRevision);
        return 0;
    }
    QApplication app(argc, argv);
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(NORVEX_APP_ID));
    QtMessageBoxes boxes;
    const platform::Override<platform::MessageBoxes> useBoxes(boxes);
    const auto window = basNorvex::Main(QCoreApplication::applicationDirPath());
    if (!window) {
        return 1;
    }
    return QApplication::exec();
}
