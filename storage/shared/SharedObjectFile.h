#pragma once
// The "TCSO" file of one shared object: its tagged layout, the checks a
// file must pass before its properties are read, and the crash-safe write.
//
//   00 BF  u32 L  "TCSO"  u16 version  [u32 flags if version >= 4]
//   u16 n  name  property section ... (to 6 + L)
//   [00 FF  u32 len  u16 m  relative path]     only under a hashed long name
//
// All integers are big-endian; the tags are framed and read by the tag
// stream (legacy/formats). The property section itself belongs to the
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

// The whole file of one object, written through the tag stream: tag 2
// ("TCSO", the version, flags, name and the property section 'section'),
// then tag 3 naming 'relativePath' when it is set. Empty when the image
// cannot be made whole (a name or path too long for its u16 length, an
// image past the buffer limit): the caller then writes no file at all.
std::optional<Bytes> sharedObjectImage(std::string_view name, uint32_t reservedFlags, const uint8_t* section, size_t sectionSize,
                                       std::string_view relativePath);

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
