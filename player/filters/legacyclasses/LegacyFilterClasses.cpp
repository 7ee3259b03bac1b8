/*
 * Maps a legacy class id to the handler that serves it; the handlers are members, so the pointers
 * are valid only while this object lives.
 */
#include "player/filters/legacyclasses/LegacyFilterClasses.h"

namespace coreplayer {

legacy::NativeHandler* LegacyFilterClasses::handlerOf(uint32_t classId)
{
    switch (classId) {
    case 1101: return &m_dropShadow;
    case 1102: return &m_blur;
    case 1103: return &m_glow;
    case 1105: return &m_colorTransform;
    case 1107: return &m_bevel;
    case 1108: return &m_gradient;
    case 1109: return &m_convolution;
    case 1110: return &m_colorMatrix;
    case 1111: return &m_displacement;
    case 1112: return &m_copy;
    // serveWith passes this null on unchecked, so each id in kClassIds needs a case.
    default: return nullptr;
    }
}

} // namespace coreplayer
