// The compiled bodies of the serialisation probes: they reach the streams
// late-bound by name, as script code does.

#include "scriptblocks/amf3probe/classes/KeepWriter.h"
#include "scriptblocks/amf3probe/classes/Pair.h"

#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::amf3probe {

namespace {
// The calls below look these names up on the stream at run time, so a misspelt one compiles and
// fails only when the probe runs.
constinit script::Literal kWriteBoolean {"writeBoolean"};
constinit script::Literal kWriteObject {"writeObject"};
constinit script::Literal kWriteDouble {"writeDouble"};
constinit script::Literal kReadBoolean {"readBoolean"};
constinit script::Literal kReadObject {"readObject"};
constinit script::Literal kReadDouble {"readDouble"};
constinit script::Literal kEndian {"endian"};
constinit script::Literal kLittleEndian {"littleEndian"};
constinit script::Literal kWriteDynamicProperty {"writeDynamicProperty"};
constinit script::Literal kKeep {"keep"};
constinit script::Literal kAdded {"added"};

Atom text(script::Env env, const script::Literal& literal) { return script::toAtom(env, script::literal(env, literal)); }
} // namespace

void PairBodies::instanceInit(script::Env, OxmObject*) { }

// The order of the calls is the format: flag, left, right, weight. readExternal takes the values
// back in the same order, so a change here needs the same change there.
void PairBodies::writeExternal(script::Env env, OxmObject* self, OxmObject* output)
{
    // The flag goes out before the byte order changes, since the reader needs it to choose the
    // order for what follows. When it is false, endian stays as the stream had it.
    const bool little = PairSlots::get_littleEndian(self);
    script::callProperty(env, output->atom(), kWriteBoolean, {script::toAtom(env, little)});
    if (little)
        script::setProperty(env, output->atom(), kEndian, text(env, kLittleEndian));
    script::callProperty(env, output->atom(), kWriteObject, {PairSlots::get_left(self)});
    script::callProperty(env, output->atom(), kWriteObject, {PairSlots::get_right(self)});
    script::callProperty(env, output->atom(), kWriteDouble, {script::toAtom(env, PairSlots::get_weight(self))});
}

void PairBodies::readExternal(script::Env env, OxmObject* self, OxmObject* input)
{
    // Must come first: the double at the end reads correctly only if endian is switched here as it
    // was when writing.
    const bool little = script::toBoolean(env, script::callProperty(env, input->atom(), kReadBoolean));
    PairSlots::set_littleEndian(self, little);
    if (little)
        script::setProperty(env, input->atom(), kEndian, text(env, kLittleEndian));
    PairSlots::set_left(self, script::callProperty(env, input->atom(), kReadObject));
    PairSlots::set_right(self, script::callProperty(env, input->atom(), kReadObject));
    PairSlots::set_weight(self, script::toNumber(env, script::callProperty(env, input->atom(), kReadDouble)));
}

void KeepWriterBodies::instanceInit(script::Env, OxmObject*) { }

// Decides what is written for obj: its own keep value and a fixed added = true, which obj need not
// have. Other dynamic properties of obj are left out.
void KeepWriterBodies::writeDynamicProperties(script::Env env, OxmObject*, Atom obj, OxmObject* output)
{
    script::callProperty(env, output->atom(), kWriteDynamicProperty,
                         {text(env, kKeep), script::getProperty(env, obj, kKeep)});
    script::callProperty(env, output->atom(), kWriteDynamicProperty, {text(env, kAdded), script::toAtom(env, true)});
}

} // namespace qorex::scriptblocks::amf3probe
