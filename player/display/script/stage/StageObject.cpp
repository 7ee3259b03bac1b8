/*
 * Builds the Stage object for a display list's root node, keeps its script references alive for
 * the collector and guards it by owner. Creation has two phases: the script construction runs
 * first, with the root as the core's pending node, and attachDisplayList then supplies the list,
 * the view and the stage support. Until that second phase m_displayList is null and m_support is
 * empty, so stageSupport must not be used. The owner check compares the running code context with
 * the Stage's origin and throws on a mismatch.
 */
#include "player/display/script/stage/StageObject.h"

#include "gc/collector/GC.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/script/stage/StageView.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/StageIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include <memory>
#include <string>
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptFactories.h"

namespace coreplayer {

using namespace qorex;

namespace {

// The URL of the movie whose code 'context' is, as a String ("" for none).
String* movieUrl(OxmCore* core, const PlayerCodeContext* context)
{
    const ScriptMovie* movie = context ? context->movie() : nullptr;
    const std::string url = movie ? movie->url() : std::string();
    return CoreStrings::of(core).newStringUTF8(url.c_str());
}

OxmObject* makeStage(ClassClosure* cls) { return script::createInstance<StageObject>(cls); }

}

StageObject::StageObject(DispatchTable* ivtable, OxmObject* delegate) : ContainerObject(ivtable, delegate)
{
    // The rectangle exists from the start, so get_softKeyboardRect has an empty one to answer
    // before any keyboard area is reported.
    m_softKeyboardRect.set(gc(), this, newScriptRectangle(top(), 0, 0, 0, 0));
}

StageObject::~StageObject()
{
    m_softKeyboardRect.clear();
    m_stageVideoObjects.clear();
    m_stageVideos.clear();
    m_stage3Ds.clear();
    // The support was built on a reference to m_ownView, so it has to go before the view.
    m_support.reset();
    m_ownView.reset();
    m_displayList = nullptr;
}

// Script objects held by this class are reported here on top of the container's; a new RCPtr field
// needs its own line.
bool StageObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ContainerObject::gcTrace(gc, cursor);
    gc->markPointer(m_softKeyboardRect.get());
    gc->markPointer(m_nativeWindow.get());
    gc->markPointer(m_stageVideoObjects.get());
    gc->markPointer(m_stageVideos.get());
    gc->markPointer(m_stage3Ds.get());
    return false;
}

StageObject* StageObject::create(PlayerOxmCore& core, PlayerToplevel& top, DisplayList& list)
{
    ClassClosure* cls = top.playerClass(scriptblocks::player::classes::Stage::id);
    // The root is pending only around the construction and is reset to null afterwards, so that a
    // later object is not made with this node in place.
    core.setPendingNode(list.root());
    // The argument count is 0: the single slot holds the class itself and not a script argument.
    Atom argv[1] = {cls->atom()};
    Atom made = cls->constructWith(&makeStage, 0, argv);
    core.setPendingNode(nullptr);
    auto* stage = static_cast<StageObject*>(atomPointer<OxmObject>(made));
    // The root is the list's own, not a timeline's.
    stage->setFlag(kTimelinePlaced | kUnderConstruction, false);
    stage->attachDisplayList(&list);
    return stage;
}

void StageObject::setSoftKeyboardArea(double x, double y, double width, double height)
{
    setSoftKeyboardRect(newScriptRectangle(playerToplevel(), x, y, width, height));
}

StageObject* StageObject::ofList(const DisplayList& list)
{
    EventDispatcherObject* object = list.root() ? EventDispatcherObject::ofNode(list.root()) : nullptr;
    // A list without a root and a root without a script object both end as null; isStage is what
    // justifies the static_cast.
    return object && object->isStage() ? static_cast<StageObject*>(object) : nullptr;
}

void StageObject::attachDisplayList(DisplayList* list)
{
    m_displayList = list;
    m_ownView = std::make_unique<StageView>(*this);
    // The view must exist before this line, because the support takes a reference to it.
    m_support = std::make_unique<DeviceStageSupport>(*m_ownView, list->scaleFactors().values[ScaleFactors::kEffective]);
}

void StageObject::setSoftKeyboardRect(OxmObject* rect) { m_softKeyboardRect.set(gc(), this, rect); }

void StageObject::setNativeWindow(OxmObject* window) { m_nativeWindow.set(gc(), this, window); }

void StageObject::requireOwnerPermissions()
{
    PlayerCodeContext* running = top()->currentCodeContext();
    if (mayAccess(running, origin()))
        return;
    // The message names the caller's movie first and the owner's second.
    top()->throwErrorOfClass(BuiltinClassId::SecurityError, kStageAccessRefused, movieUrl(core(), running), movieUrl(core(), origin()));
}

String* StageObject::intern(const char* text) { return CoreStrings::of(core()).internConstantString(text); }

CorePlayer* StageObject::corePlayer() const
{
    PlayerOxmCore* core = playerCore();
    return core ? core->corePlayer() : nullptr;
}

} // namespace coreplayer
