#pragma once

// One query from the press of "送信(&S)" to the end of its wait, the handling of the
// answer, and the socket-layer procedures of the main window that they rely on. The
// window forwards its events here and shows what this class tells it through
// MainWindowView.

#include <QString>
#include <cstdint>

#include "platform/winsock.h"
#include "shell/main_window_view.h"

namespace basNetBios {

struct QuerySettings {
    std::uint16_t port = 137;  // the NetBIOS name service
    int timeoutMs = 10000;     // how long a query waits for its answer
};

// gWaitState values.
inline constexpr std::int16_t kWaiting = 210;
inline constexpr std::int16_t kTimedOut = 1010;
inline constexpr std::int16_t kAnswered = 0;

class QueryController {
public:
    explicit QueryController(MainWindowView& view, QuerySettings settings = {});

    // Socket layer, started once at load and released once at unload.
    bool StartSocketLayer();
    void ReleaseSocketLayer();
    void ResetControls();
    void CloseQuerySocket();

    // cmdButton(0): the whole query, returning when it has ended.
    void SendSequence();
    // tmrInterval fired.
    void Timer();
    // A read notification of the query socket, as PortData's mouse-up event: the error
    // code arrives as Y (twips), the event code as X.
    void PortDataMouseUp(int button, int shift, float x, float y);

    const QuerySettings& settings() const { return settings_; }
    platform::SOCKET gSocket = platform::INVALID_SOCKET;
    std::int16_t gWaitState = 0;
    QString gTargetAddress;
    QString gTargetPort;
    QString gTargetIPText;
    platform::SOCKADDR_IN gSockAddr;

private:
    void RunNodeStatusQuery();
    std::int16_t OpenQuerySocket();
    void ClearResults();
    void EndQueryWith(const QString& message);
    bool programEnded() const;

    MainWindowView& view_;
    QuerySettings settings_;
};

}  // namespace basNetBios
