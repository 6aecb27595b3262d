#pragma once

// The status-bar and box texts of the query and the socket-layer procedures.

#include <QString>

namespace basNetBios::texts {

inline const QString kInitializing = QStringLiteral("ソケットを初期化しています･･･");
inline const QString kInitialized = QStringLiteral("ソケットの初期化が完了しました！");
inline const QString kClosing = QStringLiteral("ソケットをクローズしています･･･");
inline const QString kClosed = QStringLiteral("ソケットのクローズが完了しました！");
inline const QString kReleasing = QStringLiteral("ソケットリソースを解放しています･･･");
inline const QString kReleased = QStringLiteral("ソケットリソースが解放されました！");

inline const QString kBadAddress = QStringLiteral("IPアドレスが不正です！");
inline const QString kNotCreated = QStringLiteral("ソケットを生成できませんでした！");
inline const QString kCreated = QStringLiteral("ソケットが生成されました！");
inline const QString kConnected = QStringLiteral("接続しました！");
inline const QString kNotConnected = QStringLiteral("接続できませんでした！");
inline const QString kSending = QStringLiteral("データ送信中･･･");
inline const QString kSendFailed = QStringLiteral("データ送信に失敗しました！");
inline const QString kReceiving = QStringLiteral("データ取得中･･･");
inline const QString kNoResponse = QStringLiteral("レスポンスがありません！");

inline const QString kReceiveError = QStringLiteral("データ受信エラーが発生しました！");
inline const QString kConnectionReset = QStringLiteral("接続が切れました！");
inline const QString kDisconnected = QStringLiteral("切断されています！");
inline const QString kAnalysing = QStringLiteral("レスポンス解析中･･･");

}  // namespace basNetBios::texts
