#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/help_viewer.h"

namespace test_support {

// Records the WinHelpA calls instead of opening a viewer. It is the program's help
// viewer while it lives.
class RecordingHelpViewer final : public platform::HelpViewer {
public:
    struct Call {
        QObject* window = nullptr;
        QString helpFile;
        unsigned command = 0;
        std::uintptr_t data = 0;
    };

    int WinHelpA(QObject* window, const char* helpFile, unsigned command,
                 std::uintptr_t data) override {
        calls.push_back({window, QString::fromLocal8Bit(helpFile), command, data});
        return 1;
    }

    std::vector<Call> calls;

private:
    platform::Override<platform::HelpViewer> installed_{*this};
};

}  // namespace test_support
