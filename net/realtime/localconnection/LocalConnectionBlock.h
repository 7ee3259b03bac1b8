#pragma once
// Walkers of the block LocalConnection shares between players: the message
// slot (time, length, bytes) and the listener list (zero-terminated
// strings closed by an empty one; a listener is its name, "::" and a
// version character, "::" and '1' + its sandbox type). The block is
// written by other players too: every walk stops at the block's end, a
// message length past the slot counts as a free slot (and is cleared), and
// a list without its closing empty string ends at the block's end.
//
// These run with the block's lock held; the transport takes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace realtime {

struct LocalConnectionBlock {
    static constexpr size_t kSize = 64528;
    static constexpr size_t kMessageTimeOffset = 8;
    static constexpr size_t kMessageLengthOffset = 12;
    static constexpr size_t kMessageOffset = 16;
    static constexpr size_t kMessageCapacity = 40960;
    static constexpr size_t kListenersOffset = kMessageOffset + kMessageCapacity;

    explicit LocalConnectionBlock(uint8_t* bytes) : bytes(bytes) { }

    // The pending message's length, 0 for a free slot; a length past the
    // slot frees it.
    uint32_t messageLength();
    uint32_t messageTime() const;
    void clearMessage();
    // Writes a message (false: it does not fit the slot).
    bool writeMessage(const uint8_t* data, size_t length, uint32_t time);
    // The first value of the pending message when it is an AMF0 string or
    // long string lying within the message and shorter than 'capacity'.
    std::optional<std::string> targetName(size_t capacity = 1024);

    // The version digit of the listener of that name visible to 'sandbox'
    // (1 for an entry without suffixes); 0 when none is visible.
    int listenerVersion(std::string_view name, int sandbox) const;
    // Adds a listener when none of that name is visible and the entry with
    // the closing empty string fits.
    bool addName(std::string_view name, int sandboxClass, int sandboxType, char version);
    // Removes the first visible entry of that name with its suffixes.
    bool removeName(std::string_view name, int sandboxClass);
    // Listener names (no suffix strings) starting with 'prefix' and ending
    // with 'suffix', each without regard to case.
    std::vector<std::string> listeners(std::string_view prefix = {}, std::string_view suffix = {}) const;

    uint8_t* bytes;

private:
    struct Found {
        size_t at = 0;        // the entry's first string, or the list's end
        size_t length = 0;    // the entry's bytes with their zeros
        int version = 0;
        bool found = false;
    };
    Found find(std::string_view name, int sandboxClass) const;
    // The string at 'at' (within the block) and where the next begins.
    std::string_view stringAt(size_t at, size_t& next) const;
};

} // namespace realtime
