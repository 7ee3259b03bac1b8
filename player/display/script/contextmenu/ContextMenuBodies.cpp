// The hand-written compiled bodies of the context-menu classes: the menu's
// constructor, the item records made afresh on every read, and the item's
// clone.

#include "player/menus/NativeMenuObjects.h"
#include "scriptblocks/player/classes/ContextMenu.h"
#include "scriptblocks/player/classes/ContextMenuBuiltInItems.h"
#include "scriptblocks/player/classes/ContextMenuClipboardItems.h"
#include "scriptblocks/player/classes/ContextMenuItem.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constinit script::Literal kLabel {"label"};
constinit script::Literal kSelectAll {"selectAll"};

} // namespace

// NativeMenu's constructor refuses the menu below the root player.
void ContextMenuBodies::instanceInit(script::Env env, OxmObject* self) { eb::constructBase(env, self, {}); }

OxmObject* ContextMenuBodies::get_builtInItems(script::Env env, OxmObject*)
{
    return eb::constructClass(env, classes::ContextMenuBuiltInItems::names::self, {});
}

OxmObject* ContextMenuBodies::get_clipboardItems(script::Env env, OxmObject*)
{
    OxmObject* items = eb::constructClass(env, classes::ContextMenuClipboardItems::names::self, {});
    script::setProperty(env, items->atom(), kSelectAll, kFalseAtom);
    return items;
}

// The caption of the copy is this item's label.
MenuItemObject* ContextMenuItemBodies::clone(script::Env env, OxmObject* self)
{
    return static_cast<MenuItemObject*>(eb::constructClass(
        env, classes::ContextMenuItem::names::self,
        {script::getProperty(env, self->atom(), kLabel), kFalseAtom, kTrueAtom, kTrueAtom}));
}

} // namespace qorex::scriptblocks::player
