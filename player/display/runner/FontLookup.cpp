// Finding an embedded font from a timeline: by name through the exports of
// a movie and its relatives, and by name and style through the font tables
// (with alternative styles, the movies a movie loaded, and fonts that
// script registered).

#include "player/display/runner/ScriptThread.h"

#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineVersionRules.h"

#include <string>

namespace coreplayer {

namespace {

// Movies chain at most this deep; the limit keeps a cycle of parents finite.
constexpr int32_t kMaxRelativeDepth = 64;

// The styles tried for a requested one (bold 1 | italic 2), in order.
constexpr uint8_t kAlternatives[4][4] = {
    { 0, 1, 2, 3 },   // regular: bold, italic, bold italic
    { 1, 0, 3, 2 },   // bold: regular, bold italic, italic
    { 2, 0, 3, 1 },   // italic: regular, bold italic, bold
    { 3, 0, 1, 2 },   // bold italic: regular, bold, italic
};

const char* styleWord(uint8_t style)
{
    static constexpr const char* kWords[4] = { "regular", "bold", "italic", "boldItalic" };
    return kWords[style & 3];
}

SCharacter* exportedFont(const ScriptPlayer& movie, const char* name)
{
    MovieCharacter* c = movie.dictionary().exported(name);
    return c && c->kind == kCharFont ? c : nullptr;
}

// Exports, then the children (version 6 on) or the parent, never going back
// to the movie the search came from.
SCharacter* findByName(const ScriptPlayer& movie, const char* name, const ScriptPlayer* from, int32_t depth)
{
    if (depth > kMaxRelativeDepth)
        return nullptr;
    if (SCharacter* found = exportedFont(movie, name))
        return found;
    if (versions::fontNameSearchesChildren(movie.version())) {
        for (const ScriptPlayer* child : movie.childMovies()) {
            if (child == from)
                continue;
            if (SCharacter* found = findByName(*child, name, &movie, depth + 1))
                return found;
        }
        return nullptr;
    }
    const ScriptPlayer* parent = movie.parentMovie();
    return parent && parent != from ? findByName(*parent, name, &movie, depth + 1) : nullptr;
}

SCharacter* findByStyle(const ScriptPlayer* movie, const char* name, uint8_t style, bool font4, bool alternatives, int32_t depth)
{
    if (!movie || !name || depth > kMaxRelativeDepth)
        return nullptr;
    const auto table = font4 ? CharacterDictionary::FontTable::Font4 : CharacterDictionary::FontTable::Fonts;
    const uint8_t extra = style & 0x40;
    const uint8_t requested = style & 3;
    const bool widens = versions::fontStyleLookupWidens(movie->version());
    // This movie's fonts, in the requested style and (when widening) its alternatives.
    const int tries = alternatives && widens ? 4 : 1;
    for (int i = 0; i < tries; ++i) {
        const uint8_t s = uint8_t(kAlternatives[requested][i] | extra);
        if (MovieCharacter* c = movie->dictionary().font(table, CharacterDictionary::fontKey(s, name)))
            return c;
    }
    // Then, when widening, the child movies'.
    if (widens) {
        for (const ScriptPlayer* child : movie->childMovies()) {
            if (SCharacter* c = findByStyle(child, name, uint8_t(style & 0x43), font4, alternatives, depth + 1))
                return c;
        }
    }
    // Then fonts registered from script code.
    TimelineSeams& seams = movie->seams();
    if (movie->runsVmCode() && seams.hasVmCore()) {
        for (int i = 0; i < (alternatives ? 4 : 1); ++i) {
            const std::string entry = std::string(name) + " " + styleWord(kAlternatives[requested][i]);
            SCharacter* c = seams.registeredFont(*const_cast<ScriptPlayer*>(movie), entry, font4);
            if (c && c->kind == kCharFont)
                return c;
        }
    }
    return nullptr;
}

}

SCharacter* ScriptPlayer::findFontByName(const char* name) const { return name ? findByName(*this, name, nullptr, 0) : nullptr; }

SCharacter* ScriptThread::findFont(const char* name) const
{
    if (SCharacter* c = m_movie ? m_movie->findFontByName(name) : nullptr)
        return c;
    return m_parentMovie ? m_parentMovie->findFontByName(name) : nullptr;
}

SCharacter* ScriptThread::findFontByStyle(const char* name, uint8_t style) const
{
    if (SCharacter* c = findFontByNameAndStyle(m_movie, name, style, false, true))
        return c;
    return findFontByNameAndStyle(m_parentMovie, name, style, false, true);
}

SCharacter* ScriptThread::findFontByNameAndStyle(const ScriptPlayer* movie, const char* name, uint8_t style, bool font4Table,
    bool alternatives)
{
    return findByStyle(movie, name, style, font4Table, alternatives, 0);
}

} // namespace coreplayer
