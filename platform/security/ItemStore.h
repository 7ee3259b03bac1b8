#pragma once
// What the encrypted local store asks of the platform's item store: named
// byte items of one application, each call answering a platform code (0
// done, non-zero the platform's failure, passed on to script code as it is).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

class ItemStore {
public:
    virtual ~ItemStore() = default;

    // Adds or replaces the item of 'account'.
    [[nodiscard]] virtual int setItem(std::string_view account, const uint8_t* data, size_t length) = 0;
    // 0 with the bytes in 'out' (none for an item never set).
    [[nodiscard]] virtual int getItem(std::string_view account, std::optional<std::vector<uint8_t>>& out) = 0;
    // A missing item counts as removed.
    [[nodiscard]] virtual int removeItem(std::string_view account) = 0;
    // Removes every item of the application.
    [[nodiscard]] virtual int reset() = 0;
};

} // namespace platform
