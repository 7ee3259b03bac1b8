/*
 * Answers font-compatibility questions by turning a style name into a number, finding the player's
 * root movie and looking a font up by name and style from a movie.
 */
#include "text/classic/fonts/FontCompatibility.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"

namespace coreplayer::text {

// The match is exact and case-sensitive, so "Bold" gives 0.
int32_t fontStyleByte(const std::u16string& style)
{
    if (style == u"bold")
        return 1;
    if (style == u"italic")
        return 2;
    if (style == u"boldItalic")
        return 3;
    return 0;
}

bool embedsCompatibleFont(const ScriptPlayer* movie, const std::string& utf8Name, int32_t style)
{
    if (!movie || utf8Name.empty())
        return false;
    SCharacter* font = ScriptThread::findFontByNameAndStyle(movie, utf8Name.c_str(), uint8_t(style), false, true);
    // The lookup's result still has to be of kind kCharFont; any other character counts as no
    // font.
    return font && font->kind == kCharFont;
}

// The root's own timeline is asked first, then its direct children in sibling order; deeper
// descendants are not searched.
ScriptPlayer* rootMovieOf(CorePlayer* player)
{
    DisplayList* list = player ? rootDisplayListOf(*player) : nullptr;
    SObject* root = list ? list->root() : nullptr;
    if (!root)
        return nullptr;
    if (auto* t = dynamic_cast<ScriptThread*>(root->timeline()); t && t->movie())
        return t->movie();
    for (SObject* c = root->firstChild(); c; c = c->nextSibling())
        if (auto* t = dynamic_cast<ScriptThread*>(c->timeline()); t && t->movie())
            return t->movie();
    return nullptr;
}

} // namespace coreplayer::text
