#include "shell/frm_norvex.h"

#include <QCloseEvent>
#include <QDate>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

#include "info/frm_about.h"
#include "platform/help_viewer.h"
#include "platform/pointer.h"
#include "platform/program_end.h"
#include "product/application.h"
#include "shell/name_list.h"
#include "shell/port_data_box.h"
#include "shell/status_message_panel.h"
#include "sockets/app_error.h"
#include "sockets/host_addresses.h"
#include "ui_common/program_icon.h"
#include "ui_common/twips.h"
#include "ui_common/window_frame.h"
#include "ui_common/window_placement.h"

namespace {

// The window's texts.
const QString kFrame1 = QStringLiteral("コンピュータ名 or IPアドレス");
const QString kFrame2 = QStringLiteral("実行結果");
const QString kSend = QStringLiteral("送信(&S)");
const QString kSendTip = QStringLiteral("NetBIOS情報を取得する");
const QString kDescription = QStringLiteral("解説(&D)");
const QString kDescriptionTip = QStringLiteral("実行結果の解説を表示する");
const QString kExit = QStringLiteral("終了(&X)");
const QString kExitTip = QStringLiteral("アプリケーションを終了する");
const QString kComputerName = QStringLiteral("コンピュータ名");
const QString kIPAddress = QStringLiteral("IPアドレス");
const QString kMACAddress = QStringLiteral("MACアドレス");
const QString kFileMenu = QStringLiteral("ファイル(&F)");
const std::array<QString, 5> kFileItems = {
    QStringLiteral("終了(&X)"), QStringLiteral("-"), QStringLiteral("解説(&D)..."),
    QStringLiteral("ヘルプ(&H)..."), QStringLiteral("バージョン情報(&A)...")};

// The list's columns: header text and the text whose width in the window's font the
// column takes.
struct Column {
    QString header;
    QString widthText;
};
const std::array<Column, 4> kColumns = {{
    {QStringLiteral("Name"), QStringLiteral("Name") + QString(20, QLatin1Char(' '))},
    {QString(4, QLatin1Char(' ')), QString(10, QLatin1Char(' '))},
    {QStringLiteral("Type"), QStringLiteral("Type") + QString(10, QLatin1Char(' '))},
    {QStringLiteral("Status"), QStringLiteral("Status") + QString(16, QLatin1Char(' '))},
}};

constexpr double kClientWidth = 5460;
constexpr double kClientHeight = 5220;
constexpr double kPanel1MinWidth = 300;
constexpr double kPanel2MinWidth = 1440;
constexpr double kPanel3Width = 1200;
constexpr double kPanel4Width = 600;

// Line1(1), grey and 1 pixel wide, then Line1(2), white and 4 pixels wide, both along
// the top edge of the client area under the menu bar; the later line is drawn over the
// earlier one.
class TopEdgeLines : public QWidget {
public:
    explicit TopEdgeLines(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        painter.drawLine(0, 0, twips::toPixels(5640), 0);
        painter.setPen(QPen(Qt::white, 4));
        painter.drawLine(0, 0, twips::toPixels(5610), 0);
    }
};

QToolButton* pictureButton(QWidget* parent, const QString& text, const QString& iconPath) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(QIcon(iconPath));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QLineEdit* resultBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
}

}  // namespace

frmNorvex::frmNorvex(QString helpFilePath, basNetBios::QuerySettings settings)
    : helpFilePath_(std::move(helpFilePath)), controller_(*this, settings) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(programIcon());
    setObjectName(QStringLiteral("frmNorvex"));
    createControls();
    createMenu();
    setFixedSize(twips::toPixels(kClientWidth),
                 twips::toPixels(kClientHeight) + menuBar()->sizeHint().height());
}

frmNorvex::~frmNorvex() = default;

// In the order the window was laid out: the order of creation is the order of the
// controls' children and of the focus chain before the tab order set at the end.
void frmNorvex::createControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    createAddressControls(client);
    createResultControls(client);
    createStatusBar(client);
    createTimers();
    createPortBoxes(client);
    auto* lines = new TopEdgeLines(client);
    lines->setGeometry(0, 0, twips::toPixels(5640), 2);
    nameControls(lines);
    setTabOrder(txtAddress, cmdButton[0]);
    setTabOrder(cmdButton[0], cmdButton[2]);
    setTabOrder(cmdButton[2], cmdButton[1]);
}

// Frame1 with the address box and 送信, and the two picture buttons beside it.
void frmNorvex::createAddressControls(QWidget* client) {
    Frame1 = new QGroupBox(kFrame1, client);
    twips::place(Frame1, 150, 180, 3255, 675);
    txtAddress = new QLineEdit(Frame1);
    twips::place(txtAddress, 150, 240, 1935, 285);
    txtAddress->installEventFilter(this);
    auto* send = new QPushButton(kSend, Frame1);
    send->setToolTip(kSendTip);
    twips::place(send, 2190, 210, 915, 345);
    auto* description =
        pictureButton(client, kDescription, QStringLiteral(":/icons/description.png"));
    description->setToolTip(kDescriptionTip);
    twips::place(description, 3720, 150, 735, 735);
    auto* exit = pictureButton(client, kExit, QStringLiteral(":/icons/exit.png"));
    exit->setToolTip(kExitTip);
    twips::place(exit, 4560, 150, 735, 735);
    cmdButton = {send, exit, description};
    for (std::size_t index = 0; index < cmdButton.size(); ++index) {
        cmdButton[index]->setObjectName(QStringLiteral("cmdButton%1").arg(index));
        connect(cmdButton[index], &QAbstractButton::clicked, this,
                [this, index] { cmdButton_Click(static_cast<int>(index)); });
    }
}

// Frame2: the three result boxes with their labels, and the list of names.
void frmNorvex::createResultControls(QWidget* client) {
    Frame2 = new QGroupBox(kFrame2, client);
    twips::place(Frame2, 150, 990, 5145, 3735);
    Label1 = new QLabel(kComputerName, Frame2);
    Label1->move(twips::toPixels(210), twips::toPixels(300));
    Label3 = new QLabel(kIPAddress, Frame2);
    Label3->move(twips::toPixels(210), twips::toPixels(600));
    Label2 = new QLabel(kMACAddress, Frame2);
    Label2->move(twips::toPixels(210), twips::toPixels(900));
    for (QLabel* label : {Label1, Label2, Label3}) {
        label->adjustSize();
    }
    txtComputerName = resultBox(Frame2);
    twips::place(txtComputerName, 1380, 270, 3555, 285);
    txtIPAddress = resultBox(Frame2);
    twips::place(txtIPAddress, 1380, 570, 3555, 285);
    txtMACAddress = resultBox(Frame2);
    twips::place(txtMACAddress, 1380, 870, 3555, 285);
    // Each result box is named by the label beside it, for a screen reader; without a buddy
    // it would take the caption of the frame around it, "実行結果", like the list does.
    Label1->setBuddy(txtComputerName);
    Label3->setBuddy(txtIPAddress);
    Label2->setBuddy(txtMACAddress);
    lstStatus = new NameList(Frame2);
    twips::place(lstStatus, 210, 1200, 4755, 2325);
    // Readable and scrollable with the mouse, but out of the Tab chain.
    lstStatus->setFocusPolicy(Qt::ClickFocus);
    lstStatus->installEventFilter(this);
    // A list takes no name from the frame around it, as the other controls do.
    lstStatus->setAccessibleName(kFrame2);
}

void frmNorvex::createStatusBar(QWidget* client) {
    StatusBar1 = new QStatusBar(client);
    StatusBar1->setSizeGripEnabled(false);
    twips::place(StatusBar1, 0, 4905, 5460, 315);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i] =
            i == 1 ? message_ = new StatusMessagePanel(StatusBar1) : new QLabel(StatusBar1);
        panels_[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
    }
    panels_[0]->setMinimumWidth(twips::toPixels(kPanel1MinWidth));
    panels_[1]->setMinimumWidth(twips::toPixels(kPanel2MinWidth));
    panels_[2]->setFixedWidth(twips::toPixels(kPanel3Width));
    panels_[3]->setFixedWidth(twips::toPixels(kPanel4Width));
    StatusBar1->addWidget(panels_[0]);
    StatusBar1->addWidget(panels_[1], 1);
    StatusBar1->addPermanentWidget(panels_[2]);
    StatusBar1->addPermanentWidget(panels_[3]);
}

// tmrInterval, the query's wait, and the clock of status panels 3 and 4.
void frmNorvex::createTimers() {
    tmrInterval = new QTimer(this);
    // A coarse timer may fire up to 5 % early; the wait is ten seconds, not about ten.
    tmrInterval->setTimerType(Qt::PreciseTimer);
    tmrInterval->setInterval(controller_.settings().timeoutMs);
    connect(tmrInterval, &QTimer::timeout, this, [this] { controller_.Timer(); });
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &frmNorvex::refreshClock);
    refreshClock();
    clock_->start();
}

// The hidden boxes through which the socket layer's notifications reach the window.
void frmNorvex::createPortBoxes(QWidget* client) {
    PortConnect = new QLineEdit(client);
    twips::place(PortConnect, 3450, 150, 225, 210);
    txtRecv = new QLineEdit(client);
    twips::place(txtRecv, 3450, 630, 225, 210);
    PortData = new PortDataBox(client);
    twips::place(PortData, 3450, 390, 225, 210);
    PortData->setMouseUpHandler([this](int button, int shift, float x, float y) {
        controller_.PortDataMouseUp(button, shift, x, y);
    });
    for (QLineEdit* hidden : {PortConnect, txtRecv, static_cast<QLineEdit*>(PortData)}) {
        hidden->hide();
        hidden->setFocusPolicy(Qt::NoFocus);
    }
}

// Every control by its own name, so that tests and a screen reader's tree find it.
void frmNorvex::nameControls(QWidget* lines) {
    const std::array<std::pair<QObject*, const char*>, 16> names = {{
        {Frame1, "Frame1"},
        {txtAddress, "txtAddress"},
        {Frame2, "Frame2"},
        {Label1, "Label1"},
        {Label2, "Label2"},
        {Label3, "Label3"},
        {txtComputerName, "txtComputerName"},
        {txtIPAddress, "txtIPAddress"},
        {txtMACAddress, "txtMACAddress"},
        {lstStatus, "lstStatus"},
        {StatusBar1, "StatusBar1"},
        {tmrInterval, "tmrInterval"},
        {PortConnect, "PortConnect"},
        {txtRecv, "txtRecv"},
        {PortData, "PortData"},
        {lines, "Line1"},
    }};
    for (const auto& [object, name] : names) {
        object->setObjectName(QLatin1String(name));
    }
}

void frmNorvex::createMenu() {
    QMenu* mnuFile = menuBar()->addMenu(kFileMenu);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    for (int index = 0; index < static_cast<int>(kFileItems.size()); ++index) {
        const QString& caption = kFileItems[static_cast<std::size_t>(index)];
        // "-" is the caption that makes an item a separator line; the line has no text.
        QAction* item =
            caption == QLatin1String("-") ? mnuFile->addSeparator() : mnuFile->addAction(caption);
        item->setObjectName(QStringLiteral("mnuFileItem%1").arg(index));
        connect(item, &QAction::triggered, this, [this, index] { mnuFileItem_Click(index); });
        mnuFileItem[static_cast<std::size_t>(index)] = item;
    }
}

bool frmNorvex::Load() {
    try {
        platform::setPointer(platform::PointerShape::Hourglass);
        setWindowTitle(norvex::kApplicationTitle);

        placeOnScreen();

        if (!controller_.StartSocketLayer()) {
            return false;
        }

        txtAddress->setText(basWSock::ResolveHostAddress(basWSock::GetLocalHostName()));
        txtAddress->setCursorPosition(static_cast<int>(txtAddress->text().size()));
        txtAddress->deselect();

        panels_[0]->setText(basWSock::GetLocalHostName());
        panels_[0]->setMinimumWidth(
            std::max(twips::toPixels(kPanel1MinWidth), panels_[0]->sizeHint().width()));

        setUpNameList();
        setStatusMessage(QString());
        platform::setPointer(platform::PointerShape::Default);
    } catch (const std::exception& failure) {
        basWSock::ShowAppError(QString::fromUtf8(failure.what()));
    }
    return true;
}

void frmNorvex::placeOnScreen() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        throw std::runtime_error("画面の大きさを取得できません");
    }
    const QRect screen = primary->geometry();
    // The outer size as far as it is known: before the window manager has framed the window
    // it is the client size, and the window is placed again once the frame is known.
    placedOuterSize_ = window_frame::outerGeometry(this).size();
    const placement::Point place = placement::upperCentre(
        twips::fromPixels(screen.width()), twips::fromPixels(screen.height()),
        twips::fromPixels(placedOuterSize_.width()), twips::fromPixels(placedOuterSize_.height()));
    window_frame::moveOuter(this, screen.topLeft() + twips::toPoint(place.left, place.top));
}

bool frmNorvex::event(QEvent* event) {
    // The window manager adds its frame when the window is first shown, and tells its size
    // with the events that follow (the frame's first move and paint). Placed once more with
    // that outer size, before the user can have moved it.
    const QEvent::Type type = event->type();
    const bool result = QMainWindow::event(event);
    if (!placedWithFrame_ && isVisible() &&
        (type == QEvent::Show || type == QEvent::Move || type == QEvent::UpdateRequest ||
         type == QEvent::WindowActivate) &&
        frameGeometry().size() != size()) {
        placedWithFrame_ = true;
        if (window_frame::outerGeometry(this).size() != placedOuterSize_ &&
            QGuiApplication::primaryScreen()) {
            placeOnScreen();
        }
    }
    return result;
}

void frmNorvex::setUpNameList() {
    lstStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers;
    std::vector<int> widths;
    const QFontMetrics metrics(font());
    for (const Column& column : kColumns) {
        headers << column.header;
        widths.push_back(metrics.horizontalAdvance(column.widthText));
    }
    // Report view: one row per name, no tree decoration.
    lstStatus->setRootIsDecorated(false);
    lstStatus->setItemsExpandable(false);
    lstStatus->setUniformRowHeights(true);
    lstStatus->setUpColumns(headers, std::move(widths));
}

void frmNorvex::refreshClock() {
    const QLocale locale = QLocale::system();
    panels_[2]->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    // Hours and minutes, as the panel's width allows.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("[:.]ss")));
    panels_[3]->setText(locale.toString(QTime::currentTime(), timeFormat));
}

void frmNorvex::cmdButton_Click(int index) {
    switch (index) {
        case 0:
            controller_.SendSequence();
            break;
        case 1:
            close();
            if (!platform::current<platform::ProgramEnd>().ended()) {
                platform::endProgramNow();
            }
            break;
        case 2:
            frmDescription_.open();
            break;
        default:
            break;
    }
}

void frmNorvex::mnuFileItem_Click(int index) {
    switch (index) {
        case 0:
            cmdButton_Click(1);
            break;
        case 2:
            cmdButton_Click(2);
            break;
        case 3:
            callHelp(platform::HELP_CONTENTS);
            break;
        case 4:
            frmAbout::ShowModal(this);
            break;
        default:
            break;
    }
}

void frmNorvex::Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    controller_.ReleaseSocketLayer();
    frmDescription_.close();
    callHelp(platform::HELP_QUIT);
    platform::endProgramNow();
}

void frmNorvex::callHelp(unsigned command) {
    // The viewer reports its own failures; the program goes on either way.
    platform::current<platform::HelpViewer>().WinHelpA(
        this, helpFilePath_.toLocal8Bit().constData(), command, 0);
}

void frmNorvex::closeEvent(QCloseEvent* event) {
    event->accept();
    Unload();
}

void frmNorvex::changeEvent(QEvent* event) {
    // Resize: a minimized main window hides the reference window; restoring it does not
    // show the reference window again.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        frmDescription_.hide();
    }
    QMainWindow::changeEvent(event);
}

void frmNorvex::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // Enter presses the focused button, otherwise the default button "送信(&S)".
    QAbstractButton* target = cmdButton[0];
    for (QAbstractButton* button : cmdButton) {
        if (button->hasFocus()) {
            target = button;
        }
    }
    if (target->isEnabled()) {
        target->click();
    }
}

bool frmNorvex::eventFilter(QObject* watched, QEvent* event) {
    // The list can be read and scrolled but never keeps the keyboard focus.
    if (watched == lstStatus && event->type() == QEvent::FocusIn) {
        txtAddress->setFocus();
    }
    // Alt with a letter is a command, never text: an access key whose button is disabled (Alt+S
    // and Alt+D while a query waits) or that names no control reaches the target box
    // unclaimed, and must not change the target behind the user's back.
    if (watched == txtAddress && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers().testFlag(Qt::AltModifier) && !key->text().isEmpty() &&
            key->text().at(0).isPrint()) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QString frmNorvex::panelText(int panel) const {
    return panels_.at(static_cast<std::size_t>(panel - 1))->text();
}

QString frmNorvex::targetText() const {
    return txtAddress->text();
}
void frmNorvex::focusTarget() {
    txtAddress->setFocus();
}
void frmNorvex::setSendEnabled(bool enabled) {
    enableCommand(0, enabled);
}
void frmNorvex::setDescriptionEnabled(bool enabled) {
    enableCommand(2, enabled);
}

void frmNorvex::enableCommand(std::size_t index, bool enabled) {
    // A disabled button hands the focus on to the next one in the tab order, which during
    // a query is "終了(&X)": Enter or Space would then end the program. The target box
    // takes the focus instead.
    if (!enabled && cmdButton[index]->hasFocus()) {
        txtAddress->setFocus();
    }
    cmdButton[index]->setEnabled(enabled);
}
void frmNorvex::startQueryTimer(int intervalMs) {
    tmrInterval->start(intervalMs);
}
void frmNorvex::stopQueryTimer() {
    tmrInterval->stop();
}
void frmNorvex::setStatusMessage(const QString& text) {
    message_->setMessage(text);
}
void frmNorvex::clearNames() {
    lstStatus->clearRows();
}

void frmNorvex::addName(const basNetBios::NameRow& row) {
    lstStatus->addRow({row.name, row.suffix, row.type, row.state});
}

void frmNorvex::setComputerName(const QString& text) {
    txtComputerName->setText(text);
}
void frmNorvex::setIPAddress(const QString& text) {
    txtIPAddress->setText(text);
}
void frmNorvex::setMACAddress(const QString& text) {
    txtMACAddress->setText(text);
}
QObject* frmNorvex::notificationWindow() {
    return PortData;
}
void frmNorvex::closeWindow() {
    close();
}
