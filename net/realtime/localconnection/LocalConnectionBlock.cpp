/*
 * Reads and edits the shared block in place, without keeping any copy of its state. The message
 * functions work on the slot at the front. Lookups, additions and removals in the listener list
 * all go through find, which also reports where the list ends. Callers must hold the lock across a
 * whole call, since offsets found first are written to afterwards.
 */
#include "net/realtime/localconnection/LocalConnectionBlock.h"

#include "base/text/strings/CStringUtils.h"

#include <cstring>

namespace realtime {

namespace {

// memcpy reads the word in native byte order without needing 'bytes' to be aligned.
uint32_t wordAt(const uint8_t* bytes, size_t at)
{
    uint32_t value;
    memcpy(&value, bytes + at, sizeof(value));
    return value;
}

void setWord(uint8_t* bytes, size_t at, uint32_t value) { memcpy(bytes + at, &value, sizeof(value)); }

bool isSuffix(std::string_view s) { return s.size() >= 2 && s[0] == ':' && s[1] == ':'; }

// Strings of other writers that are neither names nor our suffixes.
bool isStray(std::string_view s) { return !s.empty() && (s[0] == ':' || (s.size() > 1 && s[1] == ':')); }

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && base::equalsNoCaseASCII(s.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && base::equalsNoCaseASCII(s.substr(s.size() - suffix.size()), suffix);
}

} // namespace

uint32_t LocalConnectionBlock::messageLength()
{
    const uint32_t length = wordAt(bytes, kMessageLengthOffset);
    if (length > kMessageCapacity) {
        clearMessage();
        return 0;
    }
    return length;
}

uint32_t LocalConnectionBlock::messageTime() const { return wordAt(bytes, kMessageTimeOffset); }

void LocalConnectionBlock::clearMessage()
{
    setWord(bytes, kMessageTimeOffset, 0);
    setWord(bytes, kMessageLengthOffset, 0);
}

bool LocalConnectionBlock::writeMessage(const uint8_t* data, size_t length, uint32_t time)
{
    // A message that is too long leaves the slot as it was.
    if (length > kMessageCapacity)
        return false;
    setWord(bytes, kMessageTimeOffset, time);
    setWord(bytes, kMessageLengthOffset, uint32_t(length));
    if (length)
        memcpy(bytes + kMessageOffset, data, length);
    return true;
}

std::optional<std::string> LocalConnectionBlock::targetName(size_t capacity)
{
    const uint32_t length = messageLength();
    const uint8_t* message = bytes + kMessageOffset;
    size_t head = 0;
    uint64_t n = 0;
    // Marker 0x02 has a two-byte big-endian length, 0x0C a four-byte one. The bytes 02 00 03 "abc"
    // give head 3 and n 3, so the message must hold at least 6 bytes.
    if (length >= 3 && message[0] == 0x02) {
        head = 3;
        n = uint64_t(message[1]) << 8 | message[2];
    } else if (length >= 5 && message[0] == 0x0C) {
        head = 5;
        n = uint64_t(message[1]) << 24 | uint64_t(message[2]) << 16 | uint64_t(message[3]) << 8 | message[4];
    } else {
        return std::nullopt;
    }
    // n has 64 bits, so head + n cannot wrap even for a length of 0xFFFFFFFF. The extra 1 leaves
    // room for a closing zero: a capacity of 1024 admits 1023 bytes.
    if (head + n > length || n + 1 > capacity)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(message + head), size_t(n));
}

std::string_view LocalConnectionBlock::stringAt(size_t at, size_t& next) const
{
    // Without a zero the string runs to the block's end and 'next' becomes kSize, which ends the
    // callers' loops.
    const void* zero = memchr(bytes + at, 0, kSize - at);
    const size_t end = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes) : kSize;
    next = zero ? end + 1 : kSize;
    return std::string_view(reinterpret_cast<const char*>(bytes + at), end - at);
}

// Finds the first entry of that name the sandbox class may see. When there is none, 'at' is the
// closing empty string, which is where addName writes.
LocalConnectionBlock::Found LocalConnectionBlock::find(std::string_view name, int sandboxClass) const
{
    size_t at = kListenersOffset;
    while (at < kSize) {
        size_t next;
        const std::string_view entry = stringAt(at, next);
        if (entry.empty())
            return {at, 0, 0, false};
        if (isStray(entry)) {
            at = next;
            continue;
        }
        // The suffixes that follow the name.
        std::string_view suffixes[2];
        int count = 0;
        size_t end = next;
        // Takes at most two suffixes; a further one is skipped as a stray string in the next
        // round.
        while (count < 2 && end < kSize) {
            size_t after;
            const std::string_view s = stringAt(end, after);
            if (!isSuffix(s))
                break;
            suffixes[count++] = s;
            end = after;
        }
        if (base::equalsNoCaseASCII(entry, name)) {
            bool visible = true;
            // "::2" stores 1 and is hidden from classes 0 and 2; "::1" and "::3" store 0 and 2 and
            // are hidden from class 1. Other classes see every entry.
            if (count == 2 && suffixes[1].size() > 2) {
                const int stored = suffixes[1][2] - '1';
                if (sandboxClass == 1 && (stored == 0 || stored == 2))
                    visible = false;
                if ((sandboxClass == 0 || sandboxClass == 2) && stored == 1)
                    visible = false;
            }
            if (visible) {
                const int version = count > 0 && suffixes[0].size() > 2 ? suffixes[0][2] - '0' : 1;
                return {at, end - at, version, true};
            }
        }
        // A hidden entry does not end the search, so one name can be listed for different
        // sandboxes.
        at = end;
    }
    // A list without its closing empty string ends at the block's end.
    return {kSize, 0, 0, false};
}

int LocalConnectionBlock::listenerVersion(std::string_view name, int sandbox) const
{
    const Found found = find(name, sandbox);
    return found.found ? found.version : 0;
}

bool LocalConnectionBlock::addName(std::string_view name, int sandboxClass, int sandboxType, char version)
{
    // A zero inside the name would split it into two strings of the list.
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    const Found found = find(name, sandboxClass);
    if (found.found)
        return false;
    // The entry overwrites the old closing empty string and brings a new one. "chat" takes 5 + 4 +
    // 4 + 1 = 14 bytes.
    const std::string entry = std::string(name) + '\0' + "::" + version + '\0' + "::" + char('1' + sandboxType) + '\0' + '\0';
    if (found.at + entry.size() > kSize)
        return false;
    memcpy(bytes + found.at, entry.data(), entry.size());
    return true;
}

bool LocalConnectionBlock::removeName(std::string_view name, int sandboxClass)
{
    const Found found = find(name, sandboxClass);
    if (!found.found)
        return false;
    // The list's end after the entry: its closing empty string, or the
    // block's end.
    const size_t listEnd = find(std::string_view(), 3).at;   // no name is empty
    const size_t from = found.at + found.length;
    const size_t moved = listEnd > from ? listEnd - from : 0;
    // Closes the gap; the ranges may overlap, hence memmove. With an entry of 13 bytes at 100 and
    // the list's end at 150, 37 bytes move down, the new end is 137 and the 13 bytes after it are
    // cleared, which closes the list again.
    memmove(bytes + found.at, bytes + from, moved);
    const size_t newEnd = found.at + moved;
    memset(bytes + newEnd, 0, std::min(found.length, kSize - newEnd));
    return true;
}

// Ignores sandboxes, so a name listed for two of them appears twice. Empty filters match every
// name.
std::vector<std::string> LocalConnectionBlock::listeners(std::string_view prefix, std::string_view suffix) const
{
    std::vector<std::string> out;
    size_t at = kListenersOffset;
    while (at < kSize) {
        size_t next;
        const std::string_view s = stringAt(at, next);
        if (s.empty())
            break;
        if (!isStray(s) && startsWithNoCase(s, prefix) && endsWithNoCase(s, suffix))
            out.emplace_back(s);
        at = next;
    }
    return out;
}

} // namespace realtime
