#include "shell/query_controller.h"

#include <QCoreApplication>

#include "nbns/name_entry.h"
#include "platform/message_boxes.h"
#include "platform/pointer.h"
#include "platform/program_end.h"
#include "product/application.h"
#include "query/node_status_request.h"
#include "shell/query_texts.h"
#include "sockets/app_error.h"
#include "sockets/host_addresses.h"
#include "sockets/socket_calls.h"

namespace basNetBios {

using platform::PointerShape;
using platform::setPointer;

QueryController::QueryController(MainWindowView& view, QuerySettings settings)
    : view_(view), settings_(settings) {}

bool QueryController::programEnded() const {
    return platform::current<platform::ProgramEnd>().ended();
}

bool QueryController::StartSocketLayer() {
    view_.setStatusMessage(texts::kInitializing);
    QString errorText;
    const int code = basWSock::StartWinsock(errorText);
    if (!errorText.isEmpty() || code != 0) {
        basWSock::ShowAppError(errorText);
        view_.closeWindow();
        return false;
    }
    view_.setStatusMessage(texts::kInitialized);
    return true;
}

void QueryController::ReleaseSocketLayer() {
    CloseQuerySocket();
    view_.setStatusMessage(texts::kReleasing);
    platform::current<platform::Winsock>().WSAUnhookBlockingHook();
    QString ignored;
    basWSock::StopWinsock(ignored);
    view_.setStatusMessage(texts::kReleased);
}

void QueryController::ResetControls() {
    view_.focusTarget();
    view_.setSendEnabled(true);
    view_.setDescriptionEnabled(true);
    view_.stopQueryTimer();
    view_.setStatusMessage(QString());
    setPointer(PointerShape::Default);
}

void QueryController::CloseQuerySocket() {
    view_.setStatusMessage(texts::kClosing);
    if (gSocket != platform::INVALID_SOCKET) {
        QString ignored;
        basWSock::CloseSocket(gSocket, ignored);
        gSocket = platform::INVALID_SOCKET;
    }
    ResetControls();
    view_.setStatusMessage(texts::kClosed);
}

void QueryController::ClearResults() {
    view_.clearNames();
    view_.setComputerName(QString());
    view_.setIPAddress(QString());
    view_.setMACAddress(QString());
}

void QueryController::EndQueryWith(const QString& message) {
    ResetControls();
    CloseQuerySocket();
    ClearResults();
    view_.setStatusMessage(message);
}

void QueryController::SendSequence() {
    view_.setSendEnabled(false);
    view_.setDescriptionEnabled(false);
    // The timeout counts from the press, before the validation and the socket work.
    view_.startQueryTimer(settings_.timeoutMs);
    RunNodeStatusQuery();
    QCoreApplication::processEvents();
}

void QueryController::RunNodeStatusQuery() {
    gTargetAddress =
        basWSock::NumberToDotted(basWSock::DottedToNumber(nbns::TrimSpaces(view_.targetText())));
    gTargetPort = QString::number(settings_.port);

    if (gTargetAddress == QLatin1String("0.0.0.0")) {
        ResetControls();
        ClearResults();
        view_.setStatusMessage(texts::kBadAddress);
        setPointer(PointerShape::Default);
        platform::showMessageBox(texts::kBadAddress, platform::BoxIcon::Warning,
                                 norvex::kApplicationTitle);
        return;
    }

    if (OpenQuerySocket() == -1) {
        // A socket that was created but could not be connected is closed here rather
        // than left open until a later query overwrites its handle.
        ResetControls();
        CloseQuerySocket();
        ClearResults();
        view_.setStatusMessage(texts::kNotConnected);
        setPointer(PointerShape::Default);
        return;
    }

    setPointer(PointerShape::Hourglass);
    gTargetIPText = basWSock::GetHostAddressText(gTargetAddress);
    view_.setIPAddress(gTargetIPText);

    const auto& request = NodeStatusRequest();
    const int sent = platform::current<platform::Winsock>().send(
        gSocket, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()),
        0);
    view_.setStatusMessage(texts::kSending);
    if (sent == platform::SOCKET_ERROR) {
        EndQueryWith(texts::kSendFailed);
        return;
    }

    view_.setStatusMessage(texts::kReceiving);
    gWaitState = kWaiting;
    basWSock::SelectReadNotify(gSocket, view_.notificationWindow());

    // Blocks until the next event and looks at the wait state after each one, so a
    // waiting query costs no processor time and the window stays responsive.
    while (gWaitState == kWaiting && !programEnded()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    if (gWaitState == kTimedOut) {
        EndQueryWith(texts::kNoResponse);
        setPointer(PointerShape::Default);
    }
}

std::int16_t QueryController::OpenQuerySocket() {
    setPointer(PointerShape::Hourglass);
    QString errorText;
    gSocket = basWSock::CreateSocket(platform::AF_INET, platform::SOCK_DGRAM, errorText);
    if (gSocket == platform::INVALID_SOCKET) {
        view_.setStatusMessage(texts::kNotCreated + QStringLiteral("\r\n") + errorText);
        return -1;
    }
    view_.setStatusMessage(texts::kCreated);

    gSockAddr = {};
    gSockAddr.sin_family = static_cast<std::int16_t>(platform::AF_INET);
    gSockAddr.sin_addr = static_cast<std::uint32_t>(basWSock::ResolveAddress(gTargetAddress));
    gSockAddr.sin_port = platform::htons(static_cast<std::uint16_t>(gTargetPort.toUInt()));

    if (platform::current<platform::Winsock>().connect(gSocket, &gSockAddr, sizeof(gSockAddr)) >=
        0) {
        view_.setStatusMessage(texts::kConnected);
        setPointer(PointerShape::Default);
        return 0;
    }
    view_.setStatusMessage(texts::kNotConnected);
    return -1;
}

void QueryController::Timer() {
    gWaitState = kTimedOut;
}

}  // namespace basNetBios
