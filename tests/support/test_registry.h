#pragma once

#include <memory>
#include <vector>

#include "platform/registry.h"

namespace test_support {

// The registry over a hive of the test's own (HKEY_LOCAL_MACHINE), recording the access
// that every open asks for. It is the program's registry while it lives.
class TestRegistry final : public platform::HiveRegistry {
public:
    TestRegistry() { setHive(platform::HKEY_LOCAL_MACHINE, machine); }

    platform::LONG RegOpenKeyExA(platform::HKEY key, const char* subKey, platform::DWORD options,
                                 platform::REGSAM samDesired, platform::HKEY* result) override {
        requestedAccess.push_back(samDesired);
        return HiveRegistry::RegOpenKeyExA(key, subKey, options, samDesired, result);
    }

    std::shared_ptr<platform::RegistryHive> machine = std::make_shared<platform::RegistryHive>();
    std::vector<platform::REGSAM> requestedAccess;

private:
    platform::Override<platform::Registry> installed_{*this};
};

}  // namespace test_support
