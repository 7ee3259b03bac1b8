#include "player/display/script/objects/SpriteObject.h"

#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/TimelineChildren.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "media/sound/script/SoundXform.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {
}

SpriteObject::SpriteObject(DispatchTable* ivtable, OxmObject* delegate) : ContainerObject(ivtable, delegate) { }

SpriteObject* SpriteObject::get_hitArea() { return node() ? static_cast<SpriteObject*>(m_hitArea.get()) : nullptr; }

void SpriteObject::set_hitArea(SpriteObject* value)
{
    if (!node())
        return;
    m_hitArea.set(gc(), this, value);
    invalidateMouseTargets();
}

OxmObject* SpriteObject::get_soundTransform()
{
    if (!node())
        return nullptr;
    NodeTimeline* timeline = node()->timeline();
    return newScriptSoundTransform(top(), timeline ? timeline->streamSoundTransform() : media::SoundXform());
}

void SpriteObject::set_soundTransform(OxmObject* value)
{
    if (!value)
        top()->throwArgumentError(kNullParameter, CoreStrings::of(playerCore()).internConstantString("soundTransform"));
    NodeTimeline* timeline = node() ? node()->timeline() : nullptr;
    if (!timeline)
        return;
    soundXformFromTransform(timeline->streamSoundTransform(), value);
    timeline->streamSoundTransformChanged();
}

void SpriteObject::constructChildren()
{
    SObject* own = node();
    PlayerOxmCore* core = playerCore();
    for (SObject* child = own ? own->firstChild() : nullptr; child; child = child->nextSibling()) {
        // A child made before this sprite had its object (a button, at
        // placement) is named here too.
        DisplayObject* made = DisplayObject::ofNode(child);
        if (!made) {
            // A child its first frame released is gone from the list, and
            // the construction queue makes what follows it.
            if (!showFirstFrameForConstruction(child))
                break;
            made = constructTimelineChild(*core, child);
        } else if (!made->hasFlag(kTimelinePlaced)) {
            continue;
        }
        if (!made || (child->flags() & SObject::kGeneratedName) || child->name().empty())
            continue;
        String* name = CoreStrings::of(core).internStringUTF8(child->name().data(), int32_t(child->name().size()));
        if (name)
            top()->setPublicProperty(atom(), name, made->atom());
    }
    setFlag(kChildrenConstructed, true);
}

ShapeObject::ShapeObject(DispatchTable* ivtable, OxmObject* delegate) : DisplayObject(ivtable, delegate) { }

} // namespace coreplayer
