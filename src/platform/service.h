#pragma once

#include <utility>

namespace platform {

// Each platform service (sockets, registry, message boxes...) is an abstract class with
// one implementation for this system. The program uses whatever `current<Service>()`
// returns; the default is chosen in the service's own source file through
// `defaultService<Service>()`, and a test swaps in its double for a scope with
// `Override<Service>`.
template <class Service>
Service& defaultService();

template <class Service>
Service*& installedService() {
    static Service* installed = nullptr;
    return installed;
}

template <class Service>
Service& current() {
    Service* installed = installedService<Service>();
    return installed != nullptr ? *installed : defaultService<Service>();
}

// Makes `replacement` the current implementation until the override goes out of scope.
template <class Service>
class Override {
public:
    explicit Override(Service& replacement)
        : previous_(std::exchange(installedService<Service>(), &replacement)) {}
    ~Override() { installedService<Service>() = previous_; }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    Service* previous_;
};

}  // namespace platform
