#include "storage/shared/SharedObjectFile.h"

#include "platform/files/DurableWrites.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

constexpr uint16_t kTagCodeHeader = 2;
constexpr uint16_t kTagCodePath = 3;
constexpr uint8_t kSignature[4] = { 'T', 'C', 'S', 'O' };

std::function<void()>& beforeRenameHook()
{
    static std::function<void()> hook;
    return hook;
}

void putU16(Bytes& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putU32(Bytes& out, uint32_t v)
{
    putU16(out, uint16_t(v >> 16));
    putU16(out, uint16_t(v));
}

void patchU32(Bytes& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

void putLongTagHeader(Bytes& out, uint16_t code, uint32_t length)
{
    putU16(out, uint16_t(code * 64 + 63));
    putU32(out, length);
}

// A reader that never passes 'end'.
struct Cursor {
    const uint8_t* data;
    size_t at;
    size_t end;

    bool u16(uint16_t& v)
    {
        if (end - at < 2)
            return false;
        v = uint16_t(data[at] << 8 | data[at + 1]);
        at += 2;
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (end - at < 4)
            return false;
        v = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
        at += 4;
        return true;
    }
    bool text(std::string& s)
    {
        uint16_t n;
        if (!u16(n) || end - at < n)
            return false;
        s.assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return true;
    }
    // One tag header: its code and the offset of its end (checked against 'end').
    bool tag(uint16_t& code, size_t& tagEnd)
    {
        uint16_t h;
        if (!u16(h))
            return false;
        code = h >> 6;
        uint32_t length = h & 63;
        if (length == 63 && !u32(length))
            return false;
        if (end - at < length)
            return false;
        tagEnd = at + length;
        return true;
    }
};

bool syncFolderOf(const std::string& path)
{
    return platform::syncFolder(std::filesystem::path(path).parent_path().string());
}

} // namespace

Bytes beginSharedObjectImage(std::string_view name, uint32_t reservedFlags)
{
    Bytes out;
    out.reserve(64 + name.size());
    putLongTagHeader(out, kTagCodeHeader, 0);
    out.insert(out.end(), kSignature, kSignature + 4);
    putU16(out, kSharedObjectFileVersion);
    putU32(out, reservedFlags);
    putU16(out, uint16_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

void finishSharedObjectImage(Bytes& image, std::string_view relativePath)
{
    patchU32(image, 2, uint32_t(image.size() - 6));
    if (relativePath.empty())
        return;
    putLongTagHeader(image, kTagCodePath, uint32_t(2 + relativePath.size()));
    putU16(image, uint16_t(relativePath.size()));
    image.insert(image.end(), relativePath.begin(), relativePath.end());
}

std::optional<SharedObjectFileHeader> parseSharedObjectHeader(const uint8_t* data, size_t size)
{
    if (size < 10)
        return std::nullopt;
    Cursor c { data, 0, size };
    uint16_t code;
    size_t tagEnd;
    if (!c.tag(code, tagEnd) || code != kTagCodeHeader)
        return std::nullopt;
    c.end = tagEnd;
    if (c.end - c.at < 4 || std::memcmp(data + c.at, kSignature, 4) != 0)
        return std::nullopt;
    c.at += 4;
    SharedObjectFileHeader header;
    if (!c.u16(header.version) || header.version < 2 || header.version > 4)
        return std::nullopt;
    if (header.version >= 4 && !c.u32(header.reservedFlags))
        return std::nullopt;
    if (!c.text(header.name))
        return std::nullopt;
    header.propertiesBegin = c.at;
    header.propertiesEnd = tagEnd;
    return header;
}

std::optional<std::string> findRelativePathTag(const uint8_t* data, size_t size)
{
    Cursor c { data, 0, size };
    uint16_t code;
    size_t tagEnd;
    while (c.at < size && c.tag(code, tagEnd)) {
        if (code == kTagCodePath) {
            Cursor inner { data, c.at, tagEnd };
            std::string path;
            if (inner.text(path))
                return path;
            return std::nullopt;
        }
        c.at = tagEnd;
    }
    return std::nullopt;
}

std::string temporaryPathOf(const std::string& target)
{
    return target.substr(0, target.size() >= 2 ? target.size() - 2 : 0) + "xx";
}

bool writeSharedObjectFile(const std::string& target, const Bytes& image)
{
    const std::string temporary = temporaryPathOf(target);
    std::error_code ec;
    if (image.empty()) {
        std::filesystem::remove(temporary, ec);
        std::filesystem::remove(target, ec);
        return !ec;
    }
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    if (ec)
        return false;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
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
