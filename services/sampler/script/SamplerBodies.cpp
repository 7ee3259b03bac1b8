// The compiled halves of zolvo.sampler: getSamples over the class factory,
// setSamplerCallback, NewObjectSample's size, StackFrame's text and the
// factory's classes.

#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/ClassFactory.h"
#include "scriptblocks/player/classes/NewObjectSample.h"
#include "scriptblocks/player/classes/StackFrame.h"
#include "scriptblocks/player/ids/ClassFactoryIds.h"
#include "scriptblocks/player/ids/DeleteObjectSampleIds.h"
#include "scriptblocks/player/ids/NewObjectSampleIds.h"
#include "scriptblocks/player/ids/SampleIds.h"
#include "scriptblocks/player/ids/StackFrameIds.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/sampler/script/SamplerScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringUtf8Text.h"

#include <string>

namespace qorex::scriptblocks::player {

namespace {

ClassClosure* playerClassOf(OxmObject* object, int32_t id)
{
    return static_cast<coreplayer::PlayerToplevel*>(object->toplevel())->playerClass(uint32_t(id));
}

std::string textOf(String* s)
{
    return s ? utf8Text(s) : "null";
}

} // namespace

Atom PlayerScriptBodies::getSamples(script::Env, OxmObject* global)
{
    return SamplerScript::_getSamples(global, playerClassOf(global, classes::ClassFactory::id));
}

void PlayerScriptBodies::setSamplerCallback(script::Env, OxmObject* global, OxmObject* f)
{
    // Nothing keeps the callback, so none is ever run: f goes as it is,
    // without the wrapper that would turn its throws into false.
    SamplerScript::_setSamplerCallback(global, f);
}

double PlayerScriptBodies::getInvocationCount(script::Env, OxmObject* global, Atom obj, OxmObject* qname)
{
    return SamplerScript::_getInvocationCount(global, obj, qname, 0);
}

double PlayerScriptBodies::getGetterInvocationCount(script::Env, OxmObject* global, Atom obj, OxmObject* qname)
{
    return SamplerScript::_getInvocationCount(global, obj, qname, 1);
}

double PlayerScriptBodies::getSetterInvocationCount(script::Env, OxmObject* global, Atom obj, OxmObject* qname)
{
    return SamplerScript::_getInvocationCount(global, obj, qname, 2);
}

double NewObjectSampleBodies::get_size(script::Env, OxmObject* self)
{
    const double recorded = NewObjectSampleSlots::get_m_size(self);
    if (recorded != 0)
        return recorded;
    const Atom object = NewObjectSampleSlots::get_m_object(self);
    return object == kUndefinedAtom ? double(sizeof(Atom)) : SamplerScript::sizeOf(object);
}

String* StackFrameBodies::toString(script::Env, OxmObject* self)
{
    std::string text = textOf(StackFrameSlots::get_name(self)) + "()";
    String* file = StackFrameSlots::get_file(self);
    if (file && !file->isEmpty())
        text += "[" + textOf(file) + ":" + std::to_string(StackFrameSlots::get_line(self)) + "]";
    return self->core()->strings().newStringUTF8(text.c_str(), int32_t(text.size()));
}

void ClassFactoryBodies::classInit(script::Env, ClassClosure* self)
{
    ClassFactoryStaticSlots::set_StackFrameClass(self, playerClassOf(self, classes::StackFrame::id));
    ClassFactoryStaticSlots::set_SampleClass(self, playerClassOf(self, classes::Sample::id));
    ClassFactoryStaticSlots::set_DeleteObjectSampleClass(self, playerClassOf(self, classes::DeleteObjectSample::id));
    ClassFactoryStaticSlots::set_NewObjectSampleClass(self, playerClassOf(self, classes::NewObjectSample::id));
}

} // namespace qorex::scriptblocks::player
