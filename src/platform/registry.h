#pragma once

// The registry calls the program makes (RegOpenKeyExA, RegQueryValueExA, RegCloseKey) with
// their Win32 contracts, over a hive of keys kept in memory. Types and constants keep
// their Win32 names and widths.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/service.h"

namespace platform {

using HKEY = std::uintptr_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using REGSAM = DWORD;

inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;

inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ =
    READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

class Registry {
public:
    virtual ~Registry() = default;

    // Fails with ERROR_ACCESS_DENIED when the key does not grant every right in `samDesired`.
    virtual LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM samDesired,
                               HKEY* result) = 0;
    // `*cbData` is the buffer's size on entry and the value's size on return; a value larger
    // than the buffer fails with ERROR_MORE_DATA and leaves the buffer unspecified.
    virtual LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                                  std::uint8_t* data, DWORD* cbData) = 0;
    virtual LONG RegCloseKey(HKEY key) = 0;
};

// Keys and values of one root, in memory. Key paths and value names compare without
// regard to ASCII case, as the registry's do.
class RegistryHive {
public:
    struct Value {
        DWORD type = REG_SZ;
        QByteArray data;
    };

    // Creates the key or changes what it grants; an open may ask for `granted` at most.
    void addKey(const QString& path, REGSAM granted = KEY_ALL_ACCESS);
    void setValue(const QString& path, const QString& name, Value value);
    // REG_SZ in the system code page, with its terminating NUL.
    void setText(const QString& path, const QString& name, const QString& text);

    struct Key {
        REGSAM granted = KEY_ALL_ACCESS;
        std::map<QString, Value> values;
    };
    const Key* find(const QString& path) const;

private:
    std::map<QString, Key> keys_;
};

// The registry calls over hives, one per root key.
class HiveRegistry : public Registry {
public:
    void setHive(HKEY root, std::shared_ptr<const RegistryHive> hive);

    LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM samDesired,
                       HKEY* result) override;
    LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                          std::uint8_t* data, DWORD* cbData) override;
    LONG RegCloseKey(HKEY key) override;

    int openKeyCount() const { return static_cast<int>(open_.size()); }

private:
    struct OpenKey {
        std::shared_ptr<const RegistryHive> hive;
        QString path;
    };
    std::map<HKEY, std::shared_ptr<const RegistryHive>> roots_;
    std::map<HKEY, OpenKey> open_;
    HKEY nextHandle_ = 0x1000;
};

// What this system offers under HKEY_LOCAL_MACHINE: under
// SOFTWARE\Microsoft\Shared Tools\MSINFO the REG_SZ value PATH names the first
// system-information program found in `searchPath` (the folders of PATH); without one
// the value is absent.
std::shared_ptr<const RegistryHive> machineHive(const QStringList& searchPath);

}  // namespace platform
