#include <QCoreApplication>

#include "platform/pointer.h"
#include "query/node_status_response.h"
#include "shell/query_controller.h"
#include "shell/query_texts.h"
#include "sockets/socket_error_text.h"

namespace basNetBios {

void QueryController::PortDataMouseUp(int /*button*/, int /*shift*/, float /*x*/, float y) {
    auto& winsock = platform::current<platform::Winsock>();
    if (y != 0) {
        EndQueryWith(texts::kReceiveError);
    } else {
        // Lets pending events run once before the read; a timer that fires here is
        // overruled by the answered state stored last.
        QCoreApplication::processEvents();

        ReceiveBuffer buffer{};
        const int received = winsock.recv(gSocket, buffer.data(), kReceiveBufferSize, 0);
        if (received == platform::SOCKET_ERROR) {
            EndQueryWith(basWSock::GetSocketErrorText(winsock.WSAGetLastError()));
        } else if (received == 0) {
            const int code = winsock.WSAGetLastError();
            EndQueryWith(code == platform::WSAECONNRESET ? texts::kConnectionReset
                                                         : texts::kDisconnected);
        } else {
            view_.setStatusMessage(texts::kAnalysing);
            view_.clearNames();
            view_.setComputerName(QString());
            const NodeStatusTable table = ReadNodeStatusResponse(buffer);
            for (const NameRow& row : table.rows) {
                view_.addName(row);
            }
            view_.setComputerName(table.computerName);
            view_.setMACAddress(table.macAddress);
            ResetControls();
            CloseQuerySocket();
            view_.setStatusMessage(QString());
            platform::setPointer(platform::PointerShape::Default);
        }
    }
    gWaitState = kAnswered;
}

}  // namespace basNetBios
