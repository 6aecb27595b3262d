#pragma once

#include <QString>

namespace basWSock {

// The application error box: default pointer, then a warning box "アプリケーションエラー！",
// a line break and `text`, titled with the application title. Returns when it is closed.
void ShowAppError(const QString& text);

}  // namespace basWSock
