/*
 * Turns the Mouse class's cursor calls into changes of the running player's input state, which
 * holds the forced kind, the chosen registered name and the registered images. Each change of the
 * shown cursor ends in choose, which stores the kind and asks the main view to refresh. A caller
 * that picks a registered cursor has to store its name before calling choose.
 */
#include "player/input/script/MouseCursorHelper.h"

#include "player/core/player/CorePlayer.h"
#include "player/input/script/MouseCursorImage.h"
#include "player/events/view/View.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cstring>
#include <string>

namespace coreplayer {

using qorex::String;

namespace {

// cursor() uses a kind as index into this table, so the rows must stay in the order of the View
// kinds, with "auto" at 0. The null row ends the walk in isBuiltinCursor.
constexpr EnumName kCursors[] = {
    {"auto", 0},
    {"arrow", View::kCursorArrow},
    {"button", View::kCursorButton},
    {"hand", View::kCursorHand},
    {"ibeam", View::kCursorIBeam},
    {nullptr, 0},
};

std::string utf8(String* s)
{
    qorex::StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

bool isBuiltinCursor(String* name)
{
    for (const EnumName* e = kCursors; e->name; ++e)
        if (String::equalsLatin1(name, e->name, int32_t(std::strlen(e->name))))
            return true;
    return false;
}

} // namespace

CorePlayer* MouseCursorHelper::player() const { return m_owner->playerCore()->corePlayer(); }

bool PlayerMouseCursorHelper::supportsCursor()
{
    CorePlayer* p = player();
    // False without a player, so code behind this check uses player() without a null test.
    return p && p->supportsCursorChoice() != 0;
}

String* PlayerMouseCursorHelper::cursor()
{
    if (!supportsCursor())
        return nullptr;
    qorex::OxmCore* core = owner()->playerCore();
    PlayerInputState& in = player()->input();
    if (in.forcedCursor == View::kCursorCustom && in.registeredCursors.count(in.customCursor))
        return core->strings().newStringUTF8(in.customCursor.data(), int32_t(in.customCursor.size()));
    // Being a reference, this writes the reset below back into the player: a kind outside the
    // named ones becomes "auto" for later readers too.
    int& forced = in.forcedCursor;
    if (forced < 0 || forced > View::kCursorIBeam)
        forced = 0;
    return core->strings().internStringLatin1(kCursors[forced].name);
}

void PlayerMouseCursorHelper::setCursor(String* name)
{
    if (!supportsCursor())
        return;
    CorePlayer* p = player();
    // Built-in names win over registered ones: an image registered as "hand" is not chosen by that
    // name. Null and unknown names fall through to the table lookup, which raises the error.
    if (name && !isBuiltinCursor(name) && p->input().registeredCursors.count(utf8(name))) {
        p->input().customCursor = utf8(name);
        choose(View::kCursorCustom);
        return;
    }
    choose(owner()->enumStringToInt(kCursors, "cursor", name));
}

void PlayerMouseCursorHelper::choose(int kind)
{
    CorePlayer* p = player();
    p->input().forcedCursor = kind;
    if (kind == View::kCursorCustom)
        p->input().customCursorSince = p->clock().nowMs();
    // The kind is already stored, so a missing or unready view skips only the refresh.
    View* view = p->mainView();
    if (view && view->canUpdateCursor())
        view->refreshCursor();
}

void PlayerMouseCursorHelper::registerCursor(String* name, qorex::OxmObject* cursor)
{
    PlayerToplevel* top = owner();
    top->checkNullArgument(name ? name->toAtom() : qorex::kNullObjectAtom, "name");
    top->checkNullArgument(cursor ? cursor->atom() : qorex::kNullObjectAtom, "cursor");
    // The image is read before the player's state is touched, so a refused cursor leaves an
    // earlier registration of that name in place.
    RegisteredCursor registered = readMouseCursorData(top, cursor);
    CorePlayer* p = player();
    if (!p)
        return;
    PlayerInputState& in = p->input();
    const std::string key = utf8(name);
    in.registeredCursors[key] = std::move(registered);
    if (in.forcedCursor == View::kCursorCustom && in.customCursor == key && supportsCursor())
        choose(View::kCursorCustom);
}

void PlayerMouseCursorHelper::unregisterCursor(String* name)
{
    owner()->checkNullArgument(name ? name->toAtom() : qorex::kNullObjectAtom, "name");
    CorePlayer* p = player();
    if (!p)
        return;
    PlayerInputState& in = p->input();
    const std::string key = utf8(name);
    // Nothing was erased for an unknown name, so the shown cursor stays as it is.
    if (!in.registeredCursors.erase(key))
        return;
    if (in.forcedCursor == View::kCursorCustom && in.customCursor == key && supportsCursor())
        choose(0);
}

} // namespace coreplayer
