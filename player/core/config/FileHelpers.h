#pragma once
// Whole-file and log helpers over the platform file manager, plus the small
// number and text helpers the globals share. Failures give false, 0 or an
// empty result; nothing here throws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base { class ZolvoString; }
namespace platform { class CTFileManager; }

namespace coreplayer {

// The whole file, followed by two zero bytes that 'length' does not count.
[[nodiscard]] bool readWholeFile(const platform::CTFileManager& files, const std::string& path,
    std::vector<uint8_t>& bytes, size_t& length);
// The file as UTF-8 (decodeConfigText: byte-order marks, UTF-16, system code page).
[[nodiscard]] bool readTextFile(const platform::CTFileManager& files, const std::string& path, std::string& text);
// Bytes written; 0 when the file cannot be opened. 'mode' as CTFileManager::open.
size_t writeWholeFile(const platform::CTFileManager& files, const std::string& path, const void* data,
    size_t length, uint32_t mode);
// True only for exactly 'length' bytes read.
[[nodiscard]] bool readExactly(const platform::CTFileManager& files, const std::string& path, void* buffer, size_t length);
// True when the path has a '/' and its directory part exists or was made.
[[nodiscard]] bool ensureParentDirectory(const platform::CTFileManager& files, const std::string& path);
// Writes 'text' to Logs/<name>: truncating with 'truncate' (an empty text
// then empties the file), else appending; an empty text without 'truncate'
// opens nothing. True when bytes were written.
bool appendToLogFile(const platform::CTFileManager& files, const std::string& name, const std::string& text, bool truncate);
// Repeats CTFileManager::canonicalPathStep until two results agree, at most
// 30 steps; false when a step fails or no fixed point is reached.
[[nodiscard]] bool canonicalizePath(std::string& path);

// Clamp to 0..INT32_MAX / 0..UINT32_MAX; true when the value was clamped.
bool saturateToInt32(int64_t value, int32_t& out);
bool saturateToUint32(int64_t value, uint32_t& out);

// Two upper-case hexadecimal digits, high nibble first.
void appendHexByte(base::ZolvoString& text, uint8_t byte);

} // namespace coreplayer
