/*
 * Builds, parses and stores the tagged image of one shared object. sharedObjectImage frames a
 * property section its caller has already encoded, and parseSharedObjectHeader returns the bounds
 * of that section without decoding it. writeSharedObjectFile puts a finished image on disk through
 * a temporary file and a rename, and readWholeFile returns raw bytes for the parser. The only
 * state kept between calls is the hook run before the rename.
 */
#include "storage/shared/SharedObjectFile.h"

#include "legacy/formats/Amf0Stream.h"
#include "platform/files/DurableWrites.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

constexpr uint16_t kTagCodeHeader = 2;
constexpr uint16_t kTagCodePath = 3;
constexpr uint32_t kSignature = 0x5443534F;   // "TCSO"

std::function<void()>& beforeRenameHook()
{
    static std::function<void()> hook;
    return hook;
}

bool syncFolderOf(const std::string& path)
{
    return platform::syncFolder(std::filesystem::path(path).parent_path().string());
}

} // namespace

std::optional<Bytes> sharedObjectImage(std::string_view name, uint32_t reservedFlags, const uint8_t* section, size_t sectionSize,
                                       std::string_view relativePath)
{
    legacy::Amf0Stream image;
    image.reserve(64 + name.size() + sectionSize + relativePath.size());
    image.beginTag(kTagCodeHeader, true);
    image.writeU32(kSignature);
    image.writeU16(kSharedObjectFileVersion);
    image.writeU32(reservedFlags);
    image.writeString(name, legacy::Amf0StringKind::Short);
    image.writeBytes(section, sectionSize);
    image.endTag();
    if (!relativePath.empty()) {
        image.beginTag(kTagCodePath, true);
        image.writeString(relativePath, legacy::Amf0StringKind::Short);
        image.endTag();
    }
    // Asked once, after the last write, so a failure in any part drops the whole image.
    if (image.failed())
        return std::nullopt;
    return image.bytes();
}

std::optional<SharedObjectFileHeader> parseSharedObjectHeader(const uint8_t* data, size_t size)
{
    // A long tag header takes 6 bytes and the signature 4.
    if (size < 10)
        return std::nullopt;
    legacy::Amf0Stream file(data, size);
    uint32_t length = 0;
    if (file.readTagHeader(length) != kTagCodeHeader || length > file.remaining())
        return std::nullopt;
    // Every header field is read within tag 2.
    const size_t begin = size_t(file.position());
    legacy::Amf0Stream tag(data + begin, length);
    if (tag.readU32() != kSignature)
        return std::nullopt;
    SharedObjectFileHeader header;
    header.version = tag.readU16();
    if (tag.failed() || header.version < 2 || header.version > 4)
        return std::nullopt;
    if (header.version >= 4)
        header.reservedFlags = tag.readU32();
    header.name = tag.readString(legacy::Amf0StringKind::Short);
    if (tag.failed())
        return std::nullopt;
    // For version 4 and the name "abc" behind a 6-byte tag header this is 6 + 4 + 2 + 4 + 2 + 3 =
    // 21; version 3 has no flags, so it is 17.
    header.propertiesBegin = begin + size_t(tag.position());
    header.propertiesEnd = begin + length;
    return header;
}

std::optional<std::string> findRelativePathTag(const uint8_t* data, size_t size)
{
    legacy::Amf0Stream file(data, size);
    while (file.remaining() > 0) {
        uint32_t length = 0;
        const int32_t code = file.readTagHeader(length);
        // Checked before the skip, so a length past the end stops the search.
        if (code < 0 || length > file.remaining())
            return std::nullopt;
        if (code == kTagCodePath) {
            legacy::Amf0Stream tag(data + file.position(), length);
            std::string path = tag.readString(legacy::Amf0StringKind::Short);
            if (tag.failed())
                return std::nullopt;
            return path;
        }
        file.skip(length);
    }
    return std::nullopt;
}

std::string temporaryPathOf(const std::string& target)
{
    // "a/b.sol" gives "a/b.sxx". It stays in the target's folder, so the rename does not cross
    // file systems. The size check keeps the unsigned subtraction from wrapping.
    return target.substr(0, target.size() >= 2 ? target.size() - 2 : 0) + "xx";
}

bool writeSharedObjectFile(const std::string& target, const Bytes& image)
{
    const std::string temporary = temporaryPathOf(target);
    std::error_code ec;
    if (image.empty()) {
        std::filesystem::remove(temporary, ec);
        std::filesystem::remove(target, ec);
        // Removing a file that is not there is no error. The second remove resets ec, so the
        // result speaks for the target alone.
        return !ec;
    }
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    if (ec)
        return false;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on an incomplete file.
    const bool written = platform::writeAllBytes(fd, image.data(), image.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    if (auto& hook = beforeRenameHook())
        hook();
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // The rename is in place either way; a folder that fails to sync only
    // weakens durability across a power loss.
    syncFolderOf(target);
    return true;
}

void setBeforeRenameHook(std::function<void()> hook)
{
    beforeRenameHook() = std::move(hook);
}

std::optional<Bytes> readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Bytes out;
    uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal took no bytes and is repeated. Any other error discards
        // what was read so far, while a file of length 0 gives an empty vector.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return out;
}

} // namespace storage
