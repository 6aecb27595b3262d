#include "platform/program_launcher.h"

#include <QProcess>

namespace platform {
namespace {

class DetachedLauncher final : public ProgramLauncher {
public:
    bool start(const QString& path) override {
        if (path.isEmpty()) {
            return false;
        }
        return QProcess::startDetached(path, {});
    }
};

}  // namespace

template <>
ProgramLauncher& defaultService<ProgramLauncher>() {
    static DetachedLauncher launcher;
    return launcher;
}

}  // namespace platform
