/*
 * Opens FreeType faces straight from mapped font bytes and caches them by data pointer and member
 * index; a face refers to those bytes without copying them, so the mapping must outlive this
 * object.
 */
#include "text/fontdraw/DeviceGlyphFaces.h"

#include "text/engine/systemfonts/SystemFontFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform::fontdraw {

DeviceGlyphFaces::DeviceGlyphFaces()
{
    if (FT_Init_FreeType(&m_library) != 0)
        m_library = nullptr;
}

DeviceGlyphFaces::~DeviceGlyphFaces()
{
    // Faces belong to the library, so they are closed before it.
    for (auto& entry : m_faces)
        if (entry.second)
            FT_Done_Face(entry.second);
    if (m_library)
        FT_Done_FreeType(m_library);
}

FT_FaceRec_* DeviceGlyphFaces::faceOf(const platformfonts::SystemFontFile& file)
{
    const auto key = std::make_pair(file.data, file.faceIndex);
    auto it = m_faces.find(key);
    if (it != m_faces.end())
        return it->second;
    FT_Face face = nullptr;
    if (!m_library || !file.data
        || FT_New_Memory_Face(m_library, file.data, FT_Long(file.length), FT_Long(file.faceIndex), &face) != 0
        || !(face->face_flags & FT_FACE_FLAG_SCALABLE)) {
        // A face that opened but has no scalable outline is closed here and cached as null.
        if (face)
            FT_Done_Face(face);
        face = nullptr;
    }
    m_faces.emplace(key, face);
    return face;
}

} // namespace platform::fontdraw
