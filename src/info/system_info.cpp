#include "info/system_info.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <exception>

#include "platform/memory_status.h"
#include "platform/message_boxes.h"
#include "platform/program_launcher.h"
#include "product/application.h"

namespace frmAboutProcedures {
namespace {

// What the key is opened for: read control, query, set value, create sub key,
// enumerate, notify and create link.
constexpr platform::REGSAM kOpenAccess = 0x2003F;
constexpr platform::DWORD kBufferSize = 1024;

const QString kToolUnavailable = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");
const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kToolValue = QStringLiteral("PATH");
const QString kToolsFolderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kToolsFolderValue = QStringLiteral("MSINFO");
const QString kToolFile = QStringLiteral("\\MSINFO32.EXE");

bool startTool() {
    platform::ProgramLauncher& launcher = platform::current<platform::ProgramLauncher>();
    QString path;
    if (ReadRegistryValue(platform::HKEY_LOCAL_MACHINE, kToolKey, kToolValue, path)) {
        return launcher.start(path);
    }
    path.clear();
    if (ReadRegistryValue(platform::HKEY_LOCAL_MACHINE, kToolsFolderKey, kToolsFolderValue, path)) {
        const QString tool = path + kToolFile;
        if (QFileInfo(tool).isFile()) {
            return launcher.start(tool);
        }
    }
    return false;
}

}  // namespace

QString FormatKilobytes(std::uint64_t kilobytes, const QLocale& locale) {
    const QString digits = QString::number(kilobytes);
    const QString separator = locale.groupSeparator();
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += separator;
        }
        text += digits[i];
    }
    return text;
}

QString GetPhysicalMemoryText() {
    platform::MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    platform::current<platform::MemoryStatus>().GlobalMemoryStatus(&status);
    return FormatKilobytes(status.dwTotalPhys / 1024);
}

bool ReadRegistryValue(platform::HKEY root, const QString& keyPath, const QString& valueName,
                       QString& output) {
    platform::Registry& registry = platform::current<platform::Registry>();
    platform::HKEY key = 0;
    if (registry.RegOpenKeyExA(root, keyPath.toLocal8Bit().constData(), 0, kOpenAccess, &key) !=
        platform::ERROR_SUCCESS) {
        output.clear();
        return false;
    }
    std::array<std::uint8_t, kBufferSize> buffer{};
    platform::DWORD type = 0;
    platform::DWORD size = kBufferSize;
    if (registry.RegQueryValueExA(key, valueName.toLocal8Bit().constData(), nullptr, &type,
                                  buffer.data(), &size) != platform::ERROR_SUCCESS) {
        registry.RegCloseKey(key);
        output.clear();
        return false;
    }
    if (type == platform::REG_SZ) {
        const auto* text = reinterpret_cast<const char*>(buffer.data());
        // The size comes from the registry; never trust it past our own buffer.
        const std::size_t stored = std::min<std::size_t>(size, buffer.size());
        const auto length =
            static_cast<qsizetype>(stored > 0 && buffer[stored - 1] == 0 ? stored - 1 : stored);
        output = QString::fromLocal8Bit(text, length);
    } else if (type == platform::REG_DWORD) {
        const std::uint32_t number = std::uint32_t{buffer[0]} | std::uint32_t{buffer[1]} << 8 |
                                     std::uint32_t{buffer[2]} << 16 |
                                     std::uint32_t{buffer[3]} << 24;
        output = QString::number(number);
    }
    registry.RegCloseKey(key);
    return true;
}

void LaunchSystemInfo() {
    bool started = false;
    try {
        started = startTool();
    } catch (const std::exception&) {
        started = false;
    }
    if (!started) {
        platform::showMessageBox(kToolUnavailable, platform::BoxIcon::None,
                                 norvex::kApplicationTitle);
    }
}

}  // namespace frmAboutProcedures
