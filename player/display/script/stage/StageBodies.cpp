// The compiled bodies of the Stage: the refused DisplayObject members, the
// members that check the owner before the container's or dispatcher's, and
// the validators of the focus direction, orientation and aspect ratio.

#include "player/display/script/stage/StageNatives.h"
#include "player/events/EventNatives.h"
#include "player/menus/NativeMenuObjects.h"   // and the menu types
#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/EventDispatcher.h"
#include "scriptblocks/player/classes/Stage.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/StringCopies.h"

#include <cstring>
#include <initializer_list>

namespace qorex::scriptblocks::player {

using coreplayer::PlayerToplevel;

namespace {

// Throws for every caller, with no owner check first. The noreturn mark lets a body with a return
// type, such as get_textSnapshot, consist of this call alone.
[[noreturn]] void refuse(StageObject* self) { self->playerToplevel()->throwIllegalOperationError(coreplayer::kStageRefuses); }

// ArgumentError 2004 (the class's kInvalidParamError) unless 'value' is one of 'names'.
void requireOneOf(StageObject* self, String* value, std::initializer_list<const char*> names)
{
    // A null string skips the comparison and reaches the throw below, so it fails with the same
    // error as an unknown name.
    if (value) {
        StringUtf8Copy text(value);
        for (const char* name : names) {
            // The lengths must agree before the bytes are compared, so memcmp stays inside both
            // buffers and a prefix is no match: "top" (3 bytes) against "topmost" (7 bytes) stops
            // at the length test. The match is exact, so "Portrait" does not pass for "portrait".
            if (size_t(text.length()) == std::strlen(name) && std::memcmp(text.data(), name, size_t(text.length())) == 0)
                return;
        }
    }
    PlayerToplevel* top = self->playerToplevel();
    // The error id is read from the Stage class's static slot at the moment of the throw, so the
    // number raised is whatever the script class holds there.
    const uint32_t id = StageStaticSlots::get_kInvalidParamError(top->playerClass(classes::Stage::id));
    top->throwArgumentError(int32_t(id));
}

}

// ---- Orientation, native window, focus ----

void StageBodies::set_autoOrients(script::Env, StageObject* self, bool value) { self->setAutoOrients(value); }

// The name has to be checked here: set__orientation hands its text to the stage support without
// comparing it with a list, and turns null into an empty string.
void StageBodies::setOrientation(script::Env, StageObject* self, String* newOrientation)
{
    requireOneOf(self, newOrientation, {"default", "rotatedLeft", "rotatedRight", "upsideDown"});
    self->set__orientation(newOrientation);
}

void StageBodies::setAspectRatio(script::Env, StageObject* self, String* newAspectRatio)
{
    // As with the orientation, a bad name throws before set__aspectRatio runs, so the support sees
    // one of these three texts on this path.
    requireOneOf(self, newAspectRatio, {"portrait", "landscape", "any"});
    self->set__aspectRatio(newAspectRatio);
}

Atom StageBodies::get_nativeWindow(script::Env, StageObject* self) { return self->get__nativeWindow(); }

// Makes a new String vector of length 0 on each call and does not ask the stage support.
// StageObject::get_supportedOrientations is the member that copies the support's names.
OxmObject* StageBodies::_supportedOrientations_stubImpl(script::Env, StageObject* self)
{
    PlayerToplevel* top = self->playerToplevel();
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    return vectors->newVector(top->getBuiltinClass(BuiltinClassId::String), 0);
}

// The direction decides only whether the call throws. StageObject::_assignFocus takes it but
// leaves it unread, so "top", "bottom" and "none" all give the focus to objectToFocus itself.
void StageBodies::assignFocus(script::Env, StageObject* self, InteractiveObject* objectToFocus, String* direction)
{
    requireOneOf(self, direction, {"top", "bottom", "none"});
    self->_assignFocus(objectToFocus, direction);
}

// ---- The owner's members ----

DisplayObject* StageBodies::addChild(script::Env, StageObject* self, DisplayObject* child)
{
    // The check throws when the running code may not reach the Stage's owner, so it has to come
    // before the container call: a refused caller then leaves the child list as it was. The other
    // owner members below rely on the same order.
    self->requireOwnerPermissions();
    // The qualified name binds the call to the container's own implementation and bypasses virtual
    // dispatch.
    return self->ContainerObject::addChild(child);
}

DisplayObject* StageBodies::addChildAt(script::Env, StageObject* self, DisplayObject* child, int32_t index)
{
    self->requireOwnerPermissions();
    return self->ContainerObject::addChildAt(child, index);
}

void StageBodies::setChildIndex(script::Env, StageObject* self, DisplayObject* child, int32_t index)
{
    self->requireOwnerPermissions();
    self->ContainerObject::setChildIndex(child, index);
}

int32_t StageBodies::get_numChildren(script::Env, StageObject* self)
{
    // The owner check sits in this body, on the path from script. StageObject's own code, such as
    // reachableChild, calls the native get_numChildren directly and does not pass through here.
    self->requireOwnerPermissions();
    return self->get_numChildren();
}

bool StageBodies::get_mouseChildren(script::Env, StageObject* self)
{
    self->requireOwnerPermissions();
    // The flag is read straight from the object instead of through a native getter. When
    // fieldsLive is false the answer is false and the flag is not consulted, but the owner check
    // has already run by then.
    return fieldsLive(self) && self->hasFlag(DisplayObject::kMouseChildren);
}

void StageBodies::set_mouseChildren(script::Env, StageObject* self, bool value)
{
    self->requireOwnerPermissions();
    self->set_mouseChildren(value);
}

bool StageBodies::get_tabChildren(script::Env, StageObject* self)
{
    self->requireOwnerPermissions();
    return self->get_tabChildren();
}

// The owner may change tabChildren, while tabEnabled and tabIndex are refused to everyone further
// down.
void StageBodies::set_tabChildren(script::Env, StageObject* self, bool value)
{
    self->requireOwnerPermissions();
    self->set_tabChildren(value);
}

// Width and height can be read by code that passes the owner check, but their setters below throw
// for the owner too.
double StageBodies::get_width(script::Env, StageObject* self)
{
    self->requireOwnerPermissions();
    return self->get_width();
}

double StageBodies::get_height(script::Env, StageObject* self)
{
    self->requireOwnerPermissions();
    return self->get_height();
}

void StageBodies::addEventListener(script::Env, StageObject* self, String* type, OxmObject* listener, bool useCapture, int32_t priority,
                                   bool useWeakReference)
{
    // A refused caller must not leave a listener behind, so the check precedes the registration.
    self->requireOwnerPermissions();
    self->EventDispatcherObject::addEventListener(type, listener, useCapture, priority, useWeakReference);
}

bool StageBodies::dispatchEvent(script::Env env, StageObject* self, EventObject* event)
{
    self->requireOwnerPermissions();
    // Goes through the dispatcher's script body, not a native of the object, which is why this
    // member passes its env on where the others leave it unnamed.
    return EventDispatcherBodies::dispatchEvent(env, self, event);
}

bool StageBodies::hasEventListener(script::Env, StageObject* self, String* type)
{
    // Even asking whether a listener exists needs the owner's permission, so other code gets a
    // SecurityError here and not false.
    self->requireOwnerPermissions();
    return self->EventDispatcherObject::hasEventListener(type);
}

bool StageBodies::willTrigger(script::Env, StageObject* self, String* type)
{
    self->requireOwnerPermissions();
    return self->EventDispatcherObject::willTrigger(type);
}

// Answers null for every Stage, without an owner check.
Atom StageBodies::get_constructor(script::Env, StageObject*) { return kNullObjectAtom; }

// The assigned value is dropped silently: no error is raised and a later read still gives null.
void StageBodies::set_constructor(script::Env, StageObject*, Atom) { }

// ---- Refused ----

void StageBodies::set_name(script::Env, StageObject* self, String*) { refuse(self); }
// The value is left unnamed in these setters because it plays no part: null, NaN or the value
// already in force raises the same IllegalOperationError, and the Stage is unchanged.
void StageBodies::set_mask(script::Env, StageObject* self, DisplayObject*) { refuse(self); }
void StageBodies::set_visible(script::Env, StageObject* self, bool) { refuse(self); }
void StageBodies::set_x(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_y(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_z(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_scaleX(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_scaleY(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_scaleZ(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_rotation(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_rotationX(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_rotationY(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_rotationZ(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_alpha(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_width(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_height(script::Env, StageObject* self, double) { refuse(self); }
void StageBodies::set_cacheAsBitmap(script::Env, StageObject* self, bool) { refuse(self); }
void StageBodies::set_opaqueBackground(script::Env, StageObject* self, Atom) { refuse(self); }
void StageBodies::set_scrollRect(script::Env, StageObject* self, OxmObject*) { refuse(self); }
void StageBodies::set_filters(script::Env, StageObject* self, OxmObject*) { refuse(self); }
void StageBodies::set_blendMode(script::Env, StageObject* self, String*) { refuse(self); }
void StageBodies::set_transform(script::Env, StageObject* self, TransformObject*) { refuse(self); }
void StageBodies::set_accessibilityProperties(script::Env, StageObject* self, Atom) { refuse(self); }
void StageBodies::set_scale9Grid(script::Env, StageObject* self, OxmObject*) { refuse(self); }
void StageBodies::set_tabEnabled(script::Env, StageObject* self, bool) { refuse(self); }
void StageBodies::set_tabIndex(script::Env, StageObject* self, int32_t) { refuse(self); }
void StageBodies::set_focusRect(script::Env, StageObject* self, Atom) { refuse(self); }
// Only the Stage's own mouseEnabled is refused. Its mouseChildren stays settable for the owner
// through set_mouseChildren above.
void StageBodies::set_mouseEnabled(script::Env, StageObject* self, bool) { refuse(self); }
void StageBodies::set_accessibilityImplementation(script::Env, StageObject* self, Atom) { refuse(self); }
void StageBodies::set_contextMenu(script::Env, StageObject* self, MenuObject*) { refuse(self); }
// The one getter in this group. It needs no return statement because refuse does not come back.
TextSnapshotObject* StageBodies::get_textSnapshot(script::Env, StageObject* self) { refuse(self); }

} // namespace qorex::scriptblocks::player
