#include "text/classic/native/EditorFace.h"

#include "base/text/fonts/GenericFontNames.h"
#include "text/engine/systemfonts/FontAlias.h"
#include "text/engine/systemfonts/SystemFontFiles.h"
#include "text/classic/engine/ECharFormat.h"

namespace textinput {

using coreplayer::text::ECharFormat;

EditorFace editorFace(const std::string& family, bool bold, bool italic)
{
    const uint32_t wanted = (bold ? ECharFormat::kBold : 0) | (italic ? ECharFormat::kItalic : 0);
    const std::string mapped = base::mapGenericFontName(family);
    const char* face = platformfonts::mapFontAlias(mapped.c_str(), bold, italic);
    // The table answers the family itself (this very pointer) when it does
    // not list it or has no face of that style.
    if (face != mapped.c_str()) {
        if (const platformfonts::SystemFontStyle* installed = platformfonts::findSystemFontStyle(face))
            return {installed->family, (installed->bold ? ECharFormat::kBold : 0u) | (installed->italic ? ECharFormat::kItalic : 0u)};
    }
    return {mapped, wanted};
}

} // namespace textinput
