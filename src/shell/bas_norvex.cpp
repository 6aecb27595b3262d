#include "shell/bas_norvex.h"

#include <QDir>

#include "platform/message_boxes.h"
#include "platform/pointer.h"
#include "platform/program_end.h"
#include "shell/frm_norvex.h"
#include "sockets/application.h"

namespace basNorvex {

QString HelpFilePath(const QString& programFolder) {
    QString path = programFolder;
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path + norvex::kHelpFileName;
}

std::unique_ptr<frmNorvex> Main(const QString& programFolder,
                                basNetBios::QuerySettings settings) {
    if (!QDir::setCurrent(programFolder)) {
        platform::setPointer(platform::PointerShape::Default);
        platform::showMessageBox(
            QStringLiteral("アプリケーションエラー！\r\n") +
                QStringLiteral("プログラムのフォルダに移動できません: ") + programFolder,
            platform::BoxIcon::Warning, norvex::kApplicationTitle);
        return nullptr;
    }
    auto window = std::make_unique<frmNorvex>(HelpFilePath(programFolder), settings);
    if (!window->Load() || platform::current<platform::ProgramEnd>().ended()) {
        return nullptr;
    }
    window->show();
    return window;
}

}  // namespace basNorvex
