/*
 * Keeps a list of distinct font characters, taking one hold on each as it is added and giving it
 * back in clear.
 */
#include "text/compact/RetainedFonts.h"

#include "player/display/runner/MovieCharacter.h"
#include "text/compact/CompactFontFace.h"

#include <algorithm>

namespace coreplayer::text {

void RetainedFonts::retainFontCharacter(const fontengine::FontFace* face)
{
    MovieCharacter* font = CompactFontFace::embeddedFontOf(face);
    if (!font || std::find(m_fonts.begin(), m_fonts.end(), font) != m_fonts.end())
        return;
    // Growing first means a failed allocation throws before the hold is taken, so none is left
    // unmatched.
    m_fonts.reserve(m_fonts.size() + 1);
    font->hold();
    m_fonts.push_back(font);
}

void RetainedFonts::clear()
{
    std::vector<MovieCharacter*> held;
    held.swap(m_fonts);
    for (MovieCharacter* font : held)
        MovieCharacter::release(font);
}

} // namespace coreplayer::text
