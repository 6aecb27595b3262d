#pragma once

#include <QString>
#include <QStringList>

#include "platform/program_launcher.h"

namespace test_support {

// Records the paths the program asks to start, starts nothing, and answers `starts`.
// It is the program's launcher while it lives.
class RecordingProgramLauncher final : public platform::ProgramLauncher {
public:
    bool start(const QString& path) override {
        started.append(path);
        return starts;
    }

    QStringList started;
    bool starts = true;

private:
    platform::Override<platform::ProgramLauncher> installed_{*this};
};

}  // namespace test_support
