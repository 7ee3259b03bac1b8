#pragma once
// The movie fonts a text block's paragraph or a text line's glyphs use,
// held for as long as the block or line keeps them: unloading the movie
// that defined a font then leaves its character, its faces and the bytes
// they read alive (MovieCharacter::hold) until the last user lets go.
// Player thread only.

#include <cstddef>
#include <vector>

namespace fontengine {
class FontFace;
}

namespace coreplayer {
class MovieCharacter;
}

namespace coreplayer::text {

class RetainedFonts {
public:
    RetainedFonts() = default;
    ~RetainedFonts() { clear(); }
    RetainedFonts(const RetainedFonts&) = delete;
    RetainedFonts& operator=(const RetainedFonts&) = delete;

    // Holds the font character of an embedded face once; device faces and
    // the built-in face (no movie's) are skipped.
    void retainFontCharacter(const fontengine::FontFace* face);
    // Lets go of every character held.
    void clear();
    void swap(RetainedFonts& other) { m_fonts.swap(other.m_fonts); }
    size_t size() const { return m_fonts.size(); }

private:
    std::vector<MovieCharacter*> m_fonts;
};

} // namespace coreplayer::text
