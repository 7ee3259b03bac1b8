#pragma once
// FreeType faces over the installed font files the text engine's system
// faces come from (text/engine/systemfonts maps each file once for the life of the
// process): one face per file and member, opened on first use and kept
// until the registry goes. Not thread-safe: the caller serialises its use
// (the text engine draws under its lock).

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace platformfonts {
struct SystemFontFile;
}

namespace platform::fontdraw {

class DeviceGlyphFaces {
public:
    DeviceGlyphFaces();
    ~DeviceGlyphFaces();
    DeviceGlyphFaces(const DeviceGlyphFaces&) = delete;
    DeviceGlyphFaces& operator=(const DeviceGlyphFaces&) = delete;

    // Null when FreeType cannot read the file's member (the failure is
    // remembered: the file is not tried again).
    FT_FaceRec_* faceOf(const platformfonts::SystemFontFile& file);
    size_t openFaces() const { return m_faces.size(); }

private:
    FT_LibraryRec_* m_library = nullptr;
    std::map<std::pair<const uint8_t*, uint32_t>, FT_FaceRec_*> m_faces;
};

} // namespace platform::fontdraw
