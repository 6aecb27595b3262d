#include "info/frm_description.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <stdexcept>

#include "info/window_frame.h"
#include "nbns/name_reference.h"
#include "platform/pointer.h"
#include "product/application.h"
#include "sockets/app_error.h"
#include "ui_common/twips.h"
#include "ui_common/window_placement.h"

namespace {

const QString kCaptionSuffix = QStringLiteral(" - 解説");
const QString kFrame1 = QStringLiteral("NetBIOS名について");
const QString kClose = QStringLiteral("閉じる(&C)");

constexpr double kClientWidth = 7470;
constexpr double kClientHeight = 7080;

}  // namespace

frmDescription::frmDescription(QWidget* mainWindow) : mainWindow_(mainWindow) {
    // An ordinary window, not a dialog: a dialog without owner would still be made transient
    // for the application by the X11 window system, and lose its task-bar button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmDescription"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/norvex.png")));
    setFixedSize(twips::toPixels(kClientWidth), twips::toPixels(kClientHeight));

    Frame1 = new QGroupBox(kFrame1, this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    twips::place(Frame1, 90, 90, 7275, 6855);
    cmdClose = new QPushButton(kClose, Frame1);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    twips::place(cmdClose, 6240, 210, 915, 345);
    cmdClose->setDefault(true);
    lblDescription1 = new QLabel(Frame1);
    lblDescription1->setObjectName(QStringLiteral("lblDescription1"));
    twips::place(lblDescription1, 150, 240, 7035, 4395);
    lblDescription2 = new QLabel(Frame1);
    lblDescription2->setObjectName(QStringLiteral("lblDescription2"));
    twips::place(lblDescription2, 150, 4560, 7035, 2265);
    for (QLabel* label : {lblDescription1, lblDescription2}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
    }
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    Load();
}

void frmDescription::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button: Esc does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmDescription::Load() {
    try {
        platform::setPointer(platform::PointerShape::Hourglass);
        setWindowTitle(norvex::kApplicationTitle + kCaptionSuffix);
        placeBesideMainWindow();
        lblDescription1->setText(basNetBios::NameReferenceUpperText());
        lblDescription2->setText(basNetBios::NameReferenceLowerText());
        platform::setPointer(platform::PointerShape::Default);
    } catch (const std::exception& error) {
        basWSock::ShowAppError(QString::fromUtf8(error.what()));
    }
}

void frmDescription::placeBesideMainWindow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        throw std::runtime_error("画面の大きさを取得できません");
    }
    if (mainWindow_ == nullptr) {
        throw std::runtime_error("メインウィンドウがありません");
    }
    const QRect screenArea = screen->geometry();
    const QRect main = mainWindow_->frameGeometry();
    const QSize outer = size() + info::frameExtent(mainWindow_);

    const placement::Point mainTopLeft{twips::fromPixels(main.x() - screenArea.x()),
                                       twips::fromPixels(main.y() - screenArea.y())};
    const placement::PairPlacement pair = placement::besideMainWindow(
        {twips::fromPixels(screenArea.width()), twips::fromPixels(screenArea.height())},
        mainTopLeft, twips::fromPixels(main.width()),
        {twips::fromPixels(outer.width()), twips::fromPixels(outer.height())});

    if (pair.mainWindow.left != mainTopLeft.left || pair.mainWindow.top != mainTopLeft.top) {
        mainWindow_->move(screenArea.x() + twips::toPixels(pair.mainWindow.left),
                          screenArea.y() + twips::toPixels(pair.mainWindow.top));
    }
    move(screenArea.x() + twips::toPixels(pair.referenceWindow.left),
         screenArea.y() + twips::toPixels(pair.referenceWindow.top));
}
