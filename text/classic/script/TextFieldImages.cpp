// The display objects of a field's embedded images: made from a class of
// the movie's domain or loaded by a Loader, kept as children of the
// field's node (the first child is the newest), clipped to the field by a
// mask Shape beside them, and found again by name.

#include "text/classic/script/TextNatives.h"

#include "player/display/script/graphics/GraphicsObject.h"
#include "player/display/list/DisplayList.h"
#include "player/display/script/objects/SpriteObject.h"
#include "player/loading/script/ApplicationDomainNatives.h"
#include "player/loading/script/LoaderNatives.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/URLRequestNatives.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerClassInstances.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ApplicationDomainIds.h"
#include "scriptblocks/player/ids/DisplayObjectIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "scriptblocks/player/ids/URLRequestIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer {

using namespace qorex;

namespace {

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

// The domain of the field's movie, or the player library's without one.
DomainEnv* movieDomainEnv(PlayerToplevel* top, ScriptMovie* movie)
{
    return movie && movie->domainEnv() ? movie->domainEnv() : top->libraryEnv();
}

// While it lives, native code runs as code of 'movie': a new code context
// of the movie is the innermost on the core's chain, so class lookups,
// loads and their security checks are the movie's.
class MovieCode {
public:
    MovieCode(PlayerToplevel* top, ScriptMovie* movie)
        : m_context(top->playerCore()->newCodeContext(movie, movieDomainEnv(top, movie)))
        , m_scope(top->core(), m_context->asCodeContext())
    {
    }

private:
    PlayerCodeContext* m_context;   // held here too: the chain tags its pointer
    MethodFrameScope m_scope;
};

String* utf8String(OxmCore* core, const std::string& s) { return core->strings().newStringUTF8(s.data(), int32_t(s.size())); }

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
        raiseTreeEdit(int32_t(childNode->addToParentAt(own, 0, true)));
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
        raiseTreeEdit(int32_t(DisplayList::removeChildNode(childNode->player(), childNode, true)));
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
    // The class is looked up in the domain of the field's movie, also
    // when no script code is running.
    ScriptMovie* movie = top()->movie();
    MovieCode code(top(), movie);
    DomainEnv* env = movieDomainEnv(top(), movie);
    String* name = utf8String(core(), className);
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
        object->set_name(utf8String(core(), *id));
    return object->node();
}

SObject* TextFieldObject::createImagePlaceholder(double widthTwips, double heightTwips)
{
    MovieCode code(top(), top()->movie());
    auto* sprite = static_cast<SpriteObject*>(constructPlayerClass(*top(), scriptblocks::player::classes::Sprite::id));
    if (GraphicsObject* graphics = sprite->get_graphics()) {
        graphics->beginFill(0xFFFFFF, 1.0);
        graphics->lineStyle(0, 0xFFFFFF, 1.0, false, nullptr, nullptr, nullptr, 0);
        graphics->drawRect(0, 0, widthTwips / 20, heightTwips / 20);
        graphics->endFill();
    }
    addImageChild(sprite);
    return sprite->node();
}

SObject* TextFieldObject::createImageLoader(const std::optional<std::string>& url, const std::optional<std::string>& id,
    bool checkPolicyFile)
{
    if (!url)
        top()->throwNullArgumentError("url");
    // The running code loads when there is some; else the field's movie.
    std::optional<MovieCode> code;
    if (!runningMovie(top())) {
        if (!top()->movie())
            return nullptr;
        code.emplace(top(), top()->movie());
    }
    namespace classes = scriptblocks::player::classes;
    auto* request = static_cast<URLRequestObject*>(constructPlayerClass(*top(), classes::URLRequest::id));
    request->set_url(utf8String(core(), *url));
    auto* loader = static_cast<LoaderObject*>(constructPlayerClass(*top(), classes::Loader::id));
    if (id)
        loader->set_name(utf8String(core(), *id));
    ClassClosure* domainClass = top()->playerClass(classes::ApplicationDomain::id);
    Atom domainArgs[2] = { domainClass->atom(), static_cast<ApplicationDomainClass*>(domainClass)->get_currentDomain()->atom() };
    auto* domain = static_cast<ApplicationDomainObject*>(atomPointer<OxmObject>(domainClass->construct(1, domainArgs)));
    addImageChild(loader);
    loader->setContentObserver(&text::textFieldLoaderObserver());
    ExceptionFrame frame(core());
    try {
        loader->_load(request, checkPolicyFile, domain, nullptr, nullptr, kNullObjectAtom, 0, true,
            core()->strings().internConstantString("onDemand"));
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    return loader->node();
}

void TextFieldObject::detachImageMask(DisplayObject* image)
{
    DisplayObject* mask = image->get_mask();
    if (!mask)
        return;
    image->set_mask(nullptr);
    if (SObject* maskNode = mask->node(); maskNode && node() && maskNode->parent() == node())
        removeImageChild(mask);
}

void TextFieldObject::createImageMask(DisplayObject* image, int32_t widthTwips, int32_t heightTwips)
{
    detachImageMask(image);
    auto* shape = static_cast<ShapeObject*>(constructPlayerClass(*top(), scriptblocks::player::classes::Shape::id));
    if (GraphicsObject* graphics = shape->get_graphics()) {
        graphics->beginFill(0xFFFFFF, 1.0);
        graphics->drawRect(0, 0, widthTwips / 20.0, (heightTwips - 60) / 20.0);
        graphics->endFill();
    }
    addImageChild(shape);
    image->set_mask(shape);
}

} // namespace coreplayer
