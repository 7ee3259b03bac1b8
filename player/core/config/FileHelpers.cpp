#include "player/core/config/FileHelpers.h"

#include "base/text/strings/CStringUtils.h"
#include "base/text/strings/ZolvoString.h"
#include "platform/files/CTFileManager.h"
#include "player/core/config/ConfigScanner.h"

namespace coreplayer {

using platform::CTFileManager;
namespace OpenMode = platform::OpenMode;

bool readWholeFile(const CTFileManager& files, const std::string& path, std::vector<uint8_t>& bytes, size_t& length)
{
    bytes.clear();
    length = 0;
    auto file = files.openForReading(path);
    if (!file)
        return false;
    uint64_t size = file->size();
    if (size > SIZE_MAX - 2)
        return false;
    bytes.resize(size_t(size) + 2, 0);
    size_t got = 0;
    if (!file->read(bytes.data(), size_t(size), got) || got != size_t(size)) {
        bytes.clear();
        return false;
    }
    length = got;
    return true;
}

bool readTextFile(const CTFileManager& files, const std::string& path, std::string& text)
{
    std::vector<uint8_t> bytes;
    size_t length = 0;
    if (!readWholeFile(files, path, bytes, length))
        return false;
    text = decodeConfigText(bytes.data(), length);
    return true;
}

size_t writeWholeFile(const CTFileManager& files, const std::string& path, const void* data, size_t length, uint32_t mode)
{
    auto file = files.openFile(path, mode);
    return file && file->writeChecked(data, length) ? length : 0;
}

bool readExactly(const CTFileManager& files, const std::string& path, void* buffer, size_t length)
{
    auto file = files.openForReading(path);
    size_t got = 0;
    return file && file->read(buffer, length, got) && got == length;
}

bool ensureParentDirectory(const CTFileManager& files, const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    return slash == 0 || files.createFolders(path.substr(0, slash));
}

bool appendToLogFile(const CTFileManager& files, const std::string& name, const std::string& text, bool truncate)
{
    std::string folder;
    if (!files.logsFolder(folder) || (!truncate && text.empty()))
        return false;
    auto file = files.openForWriting(folder + "/" + name, truncate);
    return file && !text.empty() && file->appendChecked(text.data(), text.size());
}

bool canonicalizePath(std::string& path)
{
    constexpr int kMaxSteps = 30;
    for (int step = 0; step < kMaxSteps; ++step) {
        std::string next;
        if (!CTFileManager::canonicalPathStep(path, next))
            return false;
        if (next == path)
            return true;
        path = std::move(next);
    }
    return false;
}

bool saturateToInt32(int64_t value, int32_t& out)
{
    out = value < 0 ? 0 : value > INT32_MAX ? INT32_MAX : int32_t(value);
    return value != out;
}

bool saturateToUint32(int64_t value, uint32_t& out)
{
    out = value < 0 ? 0 : value > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(value);
    return value != int64_t(out);
}

void appendHexByte(base::ZolvoString& text, uint8_t byte)
{
    text.appendChar(base::hexDigitUpper(byte >> 4));
    text.appendChar(base::hexDigitUpper(byte & 0xF));
}

} // namespace coreplayer
