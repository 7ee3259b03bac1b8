#pragma once
// The "TCSO" file of one shared object: its tagged layout, the checks a
// file must pass before its properties are read, and the crash-safe write.
//
//   00 BF  u32 L  "TCSO"  u16 version  [u32 flags if version >= 4]
//   u16 n  name  property section ... (to 6 + L)
//   [00 FF  u32 len  u16 m  relative path]     only under a hashed long name
//
// All integers are big-endian. The property section itself belongs to the
// shared object that writes and reads it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kSharedObjectFileVersion = 4;

// The header fields of a file that passed every check, and where its
// property section lies: [propertiesBegin, propertiesEnd), the end of tag 2.
struct SharedObjectFileHeader {
    uint16_t version = 0;
    uint32_t reservedFlags = 0;
    std::string name;
    size_t propertiesBegin = 0;
    size_t propertiesEnd = 0;
};

// Tag 2 with its header, "TCSO", the version, flags and name; the length
// is patched by finishSharedObjectImage.
Bytes beginSharedObjectImage(std::string_view name, uint32_t reservedFlags);
// Patches the tag-2 length and appends tag 3 when 'relativePath' is set.
void finishSharedObjectImage(Bytes& image, std::string_view relativePath);

// Empty for a file shorter than 10 bytes, a first tag other than 2, a tag
// running past the file, a wrong signature or version, or a header whose
// fields run past the tag.
std::optional<SharedObjectFileHeader> parseSharedObjectHeader(const uint8_t* data, size_t size);

// The string of the first top-level tag 3, if any (long-name matching).
std::optional<std::string> findRelativePathTag(const uint8_t* data, size_t size);

// The temporary name written before the rename: the target with its last
// two characters replaced by "xx".
std::string temporaryPathOf(const std::string& target);

// Writes 'image' to the temporary file, syncs it, renames it over 'target'
// and syncs the folder, so a crash leaves the old file or the new one. An
// empty image removes the target and the temporary file instead. Folders
// are made as needed. False on any failure; the target is then untouched.
bool writeSharedObjectFile(const std::string& target, const Bytes& image);

// Test hook: called between the temporary file's sync and the rename.
void setBeforeRenameHook(std::function<void()> hook);

// The whole file, or nothing when it cannot be read.
std::optional<Bytes> readWholeFile(const std::string& path);

} // namespace storage
