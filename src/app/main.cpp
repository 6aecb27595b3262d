#include <QApplication>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "app/window_options.h"
#include "platform/message_boxes.h"
#include "product/application.h"
#include "shell/bas_norvex.h"
#include "shell/frm_norvex.h"
#include "shell/message_box_window.h"
#include "shell/qt_translations.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const app::WindowOptions options = app::readWindowOptions(arguments);
    switch (options.action) {
        case app::WindowOptions::Action::Help:
            std::fputs(options.text.toLocal8Bit().constData(), stdout);
            return 0;
        case app::WindowOptions::Action::Version:
            std::printf("%s %d.%d.%d\n", qPrintable(norvex::kApplicationTitle),
                        norvex::kVersionMajor, norvex::kVersionMinor, norvex::kVersionRevision);
            return 0;
        case app::WindowOptions::Action::Usage:
            std::fprintf(stderr, "norvex: %s\nTry 'norvex --help'.\n",
                         options.text.toLocal8Bit().constData());
            return 2;
        case app::WindowOptions::Action::Window:
            break;
    }
    QApplication app(argc, argv);
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(NORVEX_APP_ID));
    QTranslator qtTexts;
    installQtTranslations(qtTexts, QLocale());
    QtMessageBoxes boxes;
    const platform::Override<platform::MessageBoxes> useBoxes(boxes);
    const auto window = basNorvex::Main(QCoreApplication::applicationDirPath());
    if (!window) {
        return 1;
    }
    return QApplication::exec();
}
