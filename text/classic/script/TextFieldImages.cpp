// The display objects of a field's embedded images: made from a class of
// the movie's domain, kept as children of the field's node (the first
// child is the newest) and found again by name.

#include "text/classic/script/TextNatives.h"

#include "player/display/list/DisplayList.h"
#include "player/display/node/SObject.h"
#include "player/display/objects/DisplayObject.h"
#include "player/host/messages/PlayerErrorIds.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer {

using namespace qorex;

namespace {

void raiseTreeEdit(TreeEdit result, PlayerToplevel* top)
{
    if (result == TreeEdit::kChildOfOwnSubtree)
        top->throwArgumentError(int32_t(result));
    if (result == TreeEdit::kRemovalRecursion)
        top->throwError(int32_t(result));
}

// Runs 'edit'; a script error it raises is reported as uncaught.
template <class Fn>
void reportingErrors(OxmCore* vmCore, PlayerToplevel* top, Fn&& edit)
{
    auto* core = static_cast<PlayerOxmCore*>(vmCore);
    ExceptionFrame frame(core);
    try {
        edit();
    } catch (const ScriptException&) {
        frame.beginCatch();
        core->handleUncaughtException(core->errors().pendingException(), top, top->movie());
    }
}

}

void TextFieldObject::addImageChild(DisplayObject* child)
{
    reportingErrors(core(), top(), [&] {
        requireArgument(child, "child");
        if (child == this)
            top()->throwArgumentError(kChildIsSelf);
        SObject* own = node();
        SObject* childNode = child->node();
        if (!own || !childNode)
            return;
        for (SObject* a = own->parent(); a; a = a->parent())
            if (a == childNode)
                top()->throwArgumentError(kChildOfOwnSubtree);
        raiseTreeEdit(childNode->addToParentAt(own, 0, true), top());
    });
}

void TextFieldObject::removeImageChild(DisplayObject* child)
{
    reportingErrors(core(), top(), [&] {
        requireArgument(child, "child");
        SObject* own = node();
        SObject* childNode = child->node();
        if (!own || !childNode || childNode->parent() != own || (childNode->flags() & SObject::kDetached))
            top()->throwArgumentError(kNotAChild);
        raiseTreeEdit(DisplayList::removeChildNode(childNode->player(), childNode, true), top());
        childNode->freeCacheTree(true);
    });
}

DisplayObject* TextFieldObject::imageChild(const std::string& name)
{
    SObject* own = node();
    for (SObject* child = own ? own->firstChild() : nullptr; child; child = child->nextSibling())
        if (child->name() == name)
            return DisplayObject::ofNode(child);
    return nullptr;
}

SObject* TextFieldObject::createImageFromClass(const std::string& className, const std::optional<std::string>& id)
{
    auto& strings = core()->strings();
    // The class is looked up in the domain of the field's movie, also
    // when no script code is running.
    ScriptMovie* movie = top()->movie();
    DomainEnv* env = movie && movie->domainEnv() ? movie->domainEnv() : top()->libraryEnv();
    String* name = strings.newStringUTF8(className.data(), int32_t(className.size()));
    if (!top()->hasDefinition(env, name))
        top()->throwErrorOfClass(BuiltinClassId::ReferenceError, kClassNotFound, name);
    ClassClosure* cls = top()->getClassForTypeName(env, name);
    ClassClosure* displayObject = top()->playerClass(scriptblocks::player::classes::DisplayObject::id);
    if (!cls->ivtable()->traits()->isSubtypeOf(displayObject->ivtable()->traits()))
        static_cast<PlayerOxmCore*>(core())->throwPlayerError(
            top()->getBuiltinClass(BuiltinClassId::TypeError), kNotADisplayObject, cls->ivtable()->traits()->name());
    Atom argv[1] = { cls->atom() };
    auto* object = atomPointer<DisplayObject>(cls->construct(0, argv));
    // An image clip shows its first frame.
    object->stopClip();
    addImageChild(object);
    if (id)
        object->set_name(strings.newStringUTF8(id->data(), int32_t(id->size())));
    return object->node();
}

} // namespace coreplayer
