#pragma once
// The process's source of secure random bytes (the kernel's random service).
// Stateless: one object may be used from any thread.

#include <cstddef>
#include <memory>

class SecureRandomSource {
public:
    enum class FillResult : int {
        Done = 0,
        NullBuffer = 1,
        Failed = 2,
    };

    static std::unique_ptr<SecureRandomSource> create();

    // Writes 'length' random bytes. On Failed the buffer holds what was
    // written before the service failed.
    FillResult fill(void* buffer, size_t length);

private:
    SecureRandomSource() = default;
};
