#include "shell/bas_norvex.h"

#include <QApplication>
#include <QDir>
#include <QFont>

#include "platform/message_boxes.h"
#include "platform/pointer.h"
#include "platform/program_end.h"
#include "product/application.h"
#include "shell/frm_norvex.h"
#include "ui_common/fixed_size_window.h"

namespace basNorvex {

namespace {
constexpr int kWindowFontPixels = 10;
}

QString HelpFilePath(const QString& programFolder) {
    QString path = programFolder;
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path + norvex::kHelpFileName;
}

void UseWindowFont() {
    // The layout was drawn for a small system font of about 10 pixels per full-width
    // character; at that size every caption fits its control.
    QFont font = QApplication::font();
    font.setPixelSize(kWindowFontPixels);
    QApplication::setFont(font);
}

std::unique_ptr<frmNorvex> Main(const QString& programFolder, basNetBios::QuerySettings settings) {
    if (!QDir::setCurrent(programFolder)) {
        platform::setPointer(platform::PointerShape::Default);
        platform::showMessageBox(QStringLiteral("アプリケーションエラー！\r\n") +
                                     QStringLiteral("プログラムのフォルダに移動できません: ") +
                                     programFolder,
                                 platform::BoxIcon::Warning, norvex::kApplicationTitle);
        return nullptr;
    }
    UseWindowFont();
    auto window = std::make_unique<frmNorvex>(HelpFilePath(programFolder), settings);
    if (!window->Load() || platform::current<platform::ProgramEnd>().ended()) {
        return nullptr;
    }
    fixed_size::show(window.get());
    return window;
}

}  // namespace basNorvex
