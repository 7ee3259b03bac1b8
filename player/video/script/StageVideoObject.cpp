#include "player/video/script/StageVideoObject.h"

#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/exec/script/ScriptFactories.h"

namespace coreplayer {

using namespace qorex;

namespace {

OxmObject* makeStageVideo(ClassClosure* cls) { return script::createInstance<StageVideoObject>(cls); }

} // namespace

StageVideoObject::StageVideoObject(DispatchTable* ivtable, OxmObject* delegate)
    : EventDispatcherObject(ivtable, delegate), m_plane(std::make_unique<SoftwareVideoPlane>())
{
    m_entry.plane = m_plane.get();
}

StageVideoObject::~StageVideoObject() = default;

StageVideoObject* StageVideoObject::create(PlayerToplevel& top)
{
    ClassClosure* cls = top.playerClass(scriptblocks::player::classes::StageVideo::id);
    Atom argv[1] = { cls->atom() };
    return static_cast<StageVideoObject*>(atomPointer<OxmObject>(cls->constructWith(&makeStageVideo, 0, argv)));
}

} // namespace coreplayer
