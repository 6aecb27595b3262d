#pragma once

#include <QString>
#include <memory>

#include "shell/query_controller.h"

class frmNorvex;

namespace basNorvex {

// The help file's path: the program's folder, exactly one separator, the file name.
QString HelpFilePath(const QString& programFolder);

// The font of all the program's windows.
void UseWindowFont();

// Start-up: makes the program's folder the current folder, sets the help file path,
// creates, loads and shows the main window. Returns the window, or nothing when
// start-up failed (its box has been shown) or the program ended during the load.
std::unique_ptr<frmNorvex> Main(const QString& programFolder,
                                basNetBios::QuerySettings settings = {});

}  // namespace basNorvex
