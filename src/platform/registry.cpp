#include "platform/registry.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cstring>

namespace platform {
namespace {

QString normalised(const QString& path) {
    return path.toLower();
}

// System-information programs of the desktops, most detailed first.
constexpr const char* kSystemInfoPrograms[] = {
    "hardinfo2",
    "hardinfo",
    "gnome-system-monitor",
    "plasma-systemmonitor",
    "ksysguard",
    "mate-system-monitor",
    "xfce4-taskmanager",
    "lxtask",
};

}  // namespace

void RegistryHive::addKey(const QString& path, REGSAM granted) {
    keys_[normalised(path)].granted = granted;
}

void RegistryHive::setValue(const QString& path, const QString& name, Value value) {
    keys_[normalised(path)].values[normalised(name)] = std::move(value);
}

void RegistryHive::setText(const QString& path, const QString& name, const QString& text) {
    QByteArray data = text.toLocal8Bit();
    data.append('\0');
    setValue(path, name, {REG_SZ, data});
}

const RegistryHive::Key* RegistryHive::find(const QString& path) const {
    const auto found = keys_.find(normalised(path));
    return found != keys_.end() ? &found->second : nullptr;
}

void HiveRegistry::setHive(HKEY root, std::shared_ptr<const RegistryHive> hive) {
    roots_[root] = std::move(hive);
}

LONG HiveRegistry::RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM samDesired,
                                 HKEY* result) {
    if (result == nullptr || options != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = 0;
    OpenKey opened;
    if (const auto root = roots_.find(key); root != roots_.end()) {
        opened.hive = root->second;
    } else if (const auto parent = open_.find(key); parent != open_.end()) {
        opened = parent->second;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    const QString sub = QString::fromLocal8Bit(subKey != nullptr ? subKey : "");
    if (!sub.isEmpty()) {
        opened.path = opened.path.isEmpty() ? sub : opened.path + u'\\' + sub;
    }
    const RegistryHive::Key* found = opened.hive ? opened.hive->find(opened.path) : nullptr;
    if (found == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if ((samDesired & ~found->granted) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    *result = nextHandle_++;
    open_[*result] = std::move(opened);
    return ERROR_SUCCESS;
}

LONG HiveRegistry::RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                                    std::uint8_t* data, DWORD* cbData) {
    const auto opened = open_.find(key);
    if (opened == open_.end()) {
        return ERROR_INVALID_HANDLE;
    }
    if (reserved != nullptr || (data != nullptr && cbData == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    const RegistryHive::Key* found = opened->second.hive->find(opened->second.path);
    const QString name = QString::fromLocal8Bit(valueName != nullptr ? valueName : "").toLower();
    const auto value = found->values.find(name);
    if (value == found->values.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = value->second.type;
    }
    const auto size = static_cast<DWORD>(value->second.data.size());
    if (cbData == nullptr) {
        return ERROR_SUCCESS;
    }
    const DWORD room = *cbData;
    *cbData = size;
    if (data == nullptr) {
        return ERROR_SUCCESS;
    }
    if (size > room) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value->second.data.constData(), size);
    return ERROR_SUCCESS;
}

LONG HiveRegistry::RegCloseKey(HKEY key) {
    return open_.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::shared_ptr<const RegistryHive> machineHive(const QStringList& searchPath) {
    auto hive = std::make_shared<RegistryHive>();
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
    hive->addKey(key);
    for (const char* program : kSystemInfoPrograms) {
        const QString found =
            QStandardPaths::findExecutable(QString::fromLatin1(program), searchPath);
        if (!found.isEmpty()) {
            hive->setText(key, QStringLiteral("PATH"), found);
            break;
        }
    }
    return hive;
}

template <>
Registry& defaultService<Registry>() {
    static HiveRegistry registry = [] {
        HiveRegistry machine;
        const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
        machine.setHive(HKEY_LOCAL_MACHINE,
                        machineHive(path.split(QDir::listSeparator(), Qt::SkipEmptyParts)));
        return machine;
    }();
    return registry;
}

}  // namespace platform
