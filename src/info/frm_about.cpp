#include "info/frm_about.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <stdexcept>

#include "info/system_info.h"
#include "info/window_frame.h"
#include "platform/pointer.h"
#include "product/application.h"
#include "sockets/app_error.h"
#include "ui_common/twips.h"
#include "ui_common/window_placement.h"

namespace {

const QString kCaptionSuffix = QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報");
const QString kVersionPrefix = QStringLiteral("Version ");
const QString kDescription = QStringLiteral("この製品はフリーソフトウェアです。");
const QString kMemoryPrefix = QStringLiteral("Windowsが使用できる物理ﾒﾓﾘ: ");
const QString kMemorySuffix = QStringLiteral(" KB");
const QString kOK = QStringLiteral("OK");
const QString kSysInfo = QStringLiteral("ｼｽﾃﾑ情報(&S)...");

constexpr double kClientWidth = 6150;
constexpr double kClientHeight = 2895;

QLabel* label(QWidget* parent, const char* name, double left, double top, double width,
              double height) {
    auto* result = new QLabel(parent);
    result->setObjectName(QLatin1String(name));
    result->setTextFormat(Qt::PlainText);
    result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    twips::place(result, left, top, width, height);
    return result;
}

QWidget* line(QWidget* parent, const char* name, const QColor& colour, double left, double top,
              double right, int pixels) {
    auto* result = new QWidget(parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(twips::toPixels(left), twips::toPixels(top), twips::toPixels(right - left),
                        pixels);
    QPalette palette = result->palette();
    palette.setColor(QPalette::Window, colour);
    result->setPalette(palette);
    result->setAutoFillBackground(true);
    return result;
}

void blackText(QLabel* target) {
    QPalette palette = target->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    target->setPalette(palette);
}

}  // namespace

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/norvex.png")));
    setFixedSize(twips::toPixels(kClientWidth), twips::toPixels(kClientHeight));

    picIcon = label(this, "picIcon", 300, 240, 480, 480);
    picIcon->setAutoFillBackground(true);
    QPalette iconPalette = picIcon->palette();
    iconPalette.setColor(QPalette::Window, iconPalette.color(QPalette::Button));
    picIcon->setPalette(iconPalette);
    lblTitle = label(this, "lblTitle", 1020, 239, 4815, 195);
    lblVersion = label(this, "lblVersion", 1020, 480, 4815, 195);
    lblVersion->setWordWrap(true);
    lblCopyright = label(this, "lblCopyright", 1020, 720, 4815, 195);
    lblDescription = label(this, "lblDescription", 1020, 960, 4815, 675);
    lblDescription->setWordWrap(true);
    blackText(lblDescription);
    // The grey half first, so that the white one, listed later, lies over it.
    Line1[1] = line(this, "Line1_1", QColor(128, 128, 128), 1020, 1785, 5880, 1);
    Line1[0] = line(this, "Line1_0", Qt::white, 1020, 1800, 5880, 2);
    lblDisclaimer = label(this, "lblDisclaimer", 1020, 1920, 3270, 780);
    lblDisclaimer->setWordWrap(true);
    blackText(lblDisclaimer);

    cmdOK = new QPushButton(kOK, this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    twips::place(cmdOK, 4500, 1920, 1380, 345);
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(kSysInfo, this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    twips::place(cmdSysInfo, 4500, 2340, 1380, 345);
    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();

    // Esc is the dialog's reject, which closes it as OK does.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this,
            [] { frmAboutProcedures::LaunchSystemInfo(); });

    Load();
}

void frmAbout::ShowModal(QWidget* owner) {
    frmAbout box(owner);
    box.exec();
}

void frmAbout::Load() {
    try {
        platform::setPointer(platform::PointerShape::Hourglass);
        setWindowTitle(norvex::kApplicationTitle + kCaptionSuffix);

        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            throw std::runtime_error("画面の大きさを取得できません");
        }
        const QRect screenArea = screen->geometry();
        const QSize outer = size() + info::frameExtent(parentWidget());
        const placement::Point place = placement::upperCentre(
            twips::fromPixels(screenArea.width()), twips::fromPixels(screenArea.height()),
            twips::fromPixels(outer.width()), twips::fromPixels(outer.height()));
        move(screenArea.x() + twips::toPixels(place.left),
             screenArea.y() + twips::toPixels(place.top));

        const QPixmap icon = windowIcon().pixmap(32, 32);
        picIcon->setPixmap(icon);
        picIcon->resize(icon.size());
        lblTitle->setText(norvex::kApplicationTitle);
        lblVersion->setText(kVersionPrefix + QString::number(norvex::kVersionMajor) + u'.' +
                            QString::number(norvex::kVersionMinor) + u'.' +
                            QString::number(norvex::kVersionRevision));
        lblVersion->resize(lblVersion->width(), lblVersion->heightForWidth(lblVersion->width()));
        lblCopyright->setText(norvex::kLegalCopyright);
        lblDescription->setText(kDescription);
        lblDisclaimer->setText(kMemoryPrefix + frmAboutProcedures::GetPhysicalMemoryText() +
                               kMemorySuffix);
        platform::setPointer(platform::PointerShape::Default);
    } catch (const std::exception& error) {
        basWSock::ShowAppError(QString::fromUtf8(error.what()));
    }
}
