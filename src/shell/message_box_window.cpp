#include "shell/message_box_window.h"

#include <QMessageBox>

#include "platform/message_boxes.h"
#include "ui_common/program_icon.h"

void QtMessageBoxes::show(const QString& text, platform::BoxIcon icon, const QString& title) {
    QMessageBox box(icon == platform::BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title, text, QMessageBox::Ok);
    box.setWindowIcon(programIcon());
    box.exec();
}
