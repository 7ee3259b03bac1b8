#include "shell/app/LaunchImageFile.h"

#include "base/BufferLimits.h"
#include "player/loading/images/png/PngReader.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace shell {

float imageScaleOfName(const std::string& name)
{
    const int scale = scaleSuffixOf(name);
    return scale ? float(scale) : 1;
}

std::shared_ptr<ShellImage> loadLaunchImage(const std::string& bundlePath, const LaunchImage& choice,
    coreplayer::CorePlayer& player, float screenScale)
{
    if (!choice)
        return nullptr;
    const std::filesystem::path file = std::filesystem::path(bundlePath) / choice.file;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > base::kMaxBufferBytes)
        return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != size)
        return nullptr;

    auto image = std::make_shared<ShellImage>();
    image->bitmap = std::make_unique<coreplayer::SBitmapCore>();
    image->scale = imageScaleOfName(choice.file);
    coreplayer::PngReader reader(bytes.data(), uint32_t(bytes.size()), image->bitmap.get(), player);
    if (!reader.readHeader() || !reader.decode() || !image->bitmap->hasBits())
        return nullptr;
    return imageRotatedToOrientation(image, choice.rotation, screenScale);
}

} // namespace shell
