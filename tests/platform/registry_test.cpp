#include "platform/registry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>

namespace {

using namespace platform;

class HiveRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        hive_->setText(QStringLiteral("SOFTWARE\\Vendor\\Tool"), QStringLiteral("Path"),
                       QStringLiteral("/opt/tool"));
        hive_->addKey(QStringLiteral("SOFTWARE\\Vendor\\Locked"), KEY_READ);
        registry_.setHive(HKEY_LOCAL_MACHINE, hive_);
    }

    std::shared_ptr<RegistryHive> hive_ = std::make_shared<RegistryHive>();
    HiveRegistry registry_;
};

TEST_F(HiveRegistryTest, OpenQueryCloseWithCaseInsensitiveNames) {
    HKEY key = 0;
    ASSERT_EQ(
        registry_.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\VENDOR\\tool", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    std::array<std::uint8_t, 16> buffer{};
    DWORD type = 0;
    DWORD size = buffer.size();
    EXPECT_EQ(registry_.RegQueryValueExA(key, "PATH", nullptr, &type, buffer.data(), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 10u) << "the text and its NUL";
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), 10),
              QByteArray("/opt/tool\0", 10));
    EXPECT_EQ(registry_.RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(registry_.RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed already";
    EXPECT_EQ(registry_.RegQueryValueExA(key, "Path", nullptr, &type, buffer.data(), &size),
              ERROR_INVALID_HANDLE);
}

TEST_F(HiveRegistryTest, ValueLargerThanTheBufferFailsWithItsSize) {
    HKEY key = 0;
    ASSERT_EQ(
        registry_.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    std::array<std::uint8_t, 4> buffer{};
    DWORD size = buffer.size();
    EXPECT_EQ(registry_.RegQueryValueExA(key, "Path", nullptr, nullptr, buffer.data(), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(registry_.RegQueryValueExA(key, "Missing", nullptr, nullptr, buffer.data(), &size),
              ERROR_FILE_NOT_FOUND);
    registry_.RegCloseKey(key);
}

TEST_F(HiveRegistryTest, AccessBeyondWhatTheKeyGrantsIsDenied) {
    HKEY key = 0;
    EXPECT_EQ(registry_.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Locked", 0,
                                      KEY_READ | KEY_SET_VALUE, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(
        registry_.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Locked", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    registry_.RegCloseKey(key);
    EXPECT_EQ(registry_.openKeyCount(), 0);
}

TEST_F(HiveRegistryTest, MissingKeysAndUnknownRootsFail) {
    HKEY key = 0;
    EXPECT_EQ(registry_.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry_.RegOpenKeyExA(0x80000001u, "SOFTWARE\\Vendor\\Tool", 0, KEY_READ, &key),
              ERROR_INVALID_HANDLE);
}

TEST_F(HiveRegistryTest, SubKeyOpensRelativeToAnOpenKey) {
    HKEY vendor = 0;
    hive_->addKey(QStringLiteral("SOFTWARE\\Vendor"));
    ASSERT_EQ(registry_.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", 0, KEY_READ, &vendor),
              ERROR_SUCCESS);
    HKEY tool = 0;
    EXPECT_EQ(registry_.RegOpenKeyExA(vendor, "Tool", 0, KEY_READ, &tool), ERROR_SUCCESS);
    registry_.RegCloseKey(tool);
    registry_.RegCloseKey(vendor);
}

// The view of this system: the first system-information program on the search path.
class MachineHive : public ::testing::Test {
protected:
    QString addProgram(QTemporaryDir& folder, const QString& name) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    }

    static QString pathValue(const RegistryHive& hive) {
        const RegistryHive::Key* key =
            hive.find(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"));
        if (key == nullptr) {
            return QStringLiteral("<no key>");
        }
        const auto value = key->values.find(QStringLiteral("path"));
        if (value == key->values.end()) {
            return QString();
        }
        EXPECT_EQ(value->second.type, REG_SZ);
        EXPECT_TRUE(value->second.data.endsWith('\0'));
        return QString::fromLocal8Bit(value->second.data.chopped(1));
    }

    QTemporaryDir first_;
    QTemporaryDir second_;
};

TEST_F(MachineHive, NamesTheMostDetailedToolFoundOnThePath) {
    addProgram(first_, QStringLiteral("gnome-system-monitor"));
    const QString hardinfo = addProgram(second_, QStringLiteral("hardinfo"));
    EXPECT_EQ(pathValue(*machineHive({first_.path(), second_.path()})), hardinfo);
}

TEST_F(MachineHive, WithoutAToolTheValueIsAbsent) {
    EXPECT_EQ(pathValue(*machineHive({first_.path()})), QString());
}

TEST_F(MachineHive, AFileThatIsNotExecutableDoesNotCount) {
    QFile file(first_.filePath(QStringLiteral("hardinfo")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString monitor = addProgram(first_, QStringLiteral("lxtask"));
    EXPECT_EQ(pathValue(*machineHive({first_.path()})), monitor);
}

}  // namespace
