#include "services/sampler/script/SampleIterator.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/ClassFactory.h"
#include "scriptblocks/player/classes/DeleteObjectSample.h"
#include "scriptblocks/player/classes/NewObjectSample.h"
#include "scriptblocks/player/classes/Sample.h"
#include "scriptblocks/player/classes/StackFrame.h"
#include "scriptblocks/player/ids/SampleIteratorIds.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/sampler/ProfilerSampler.h"
#include "vm/exec/script/ScriptFactories.h"

#include <cstring>
#include <limits>

namespace qorex {

namespace {

using scriptblocks::player::ClassFactoryStaticSlots;
using scriptblocks::player::DeleteObjectSampleSlots;
using scriptblocks::player::NewObjectSampleSlots;
using scriptblocks::player::SampleSlots;
using scriptblocks::player::StackFrameSlots;
using samples::SampleType;

enum FactorySlot : uint32_t { kStackFrameClass, kSampleClass, kDeleteObjectSampleClass, kNewObjectSampleClass };

OxmObject* constructed(ClassClosure* cls)
{
    Atom made = cls ? cls->constructNoArgs() : kUndefinedAtom;
    return isObjectAtom(made) ? atomPointer<OxmObject>(made) : nullptr;
}

ClassClosure* builtin(Toplevel* top, BuiltinClassId id) { return top->builtinClasses()->getClass(id); }

// The sampled object as a value of its kind.
Atom objectAtom(const SampleInfo& info)
{
    switch (info.typeValue & KKgc::AllocationSampler::kTypeTagMask) {
    case KKgc::AllocationSampler::kStringType:
        return static_cast<String*>(info.object)->toAtom();
    case KKgc::AllocationSampler::kNamespaceType:
        return static_cast<Namespace*>(info.object)->toAtom();
    default:
        return static_cast<OxmObject*>(info.object)->atom();
    }
}

} // namespace

bool SampleIteratorObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_factory);
    return false;
}

SampleIteratorObject* SampleIteratorObject::create(ProfilerSampler* sampler, ClassClosure* factory)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(factory->toplevel());
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::SampleIterator::id);
    Atom argv[1] = {cls->atom()};
    auto* iterator = static_cast<SampleIteratorObject*>(
        atomPointer<OxmObject>(cls->constructWith(&script::createInstance<SampleIteratorObject>, 0, argv)));
    KKgc::GC::writeBarrierRC(iterator->gc(), iterator, &iterator->m_factory, factory);
    iterator->m_generation = sampler->generation();
    iterator->m_cursor = sampler->samples(&iterator->m_remaining);
    return iterator;
}

ProfilerSampler* SampleIteratorObject::liveSampler() const
{
    auto* sampler = dynamic_cast<ProfilerSampler*>(core()->sampler());
    return sampler && sampler->generation() == m_generation ? sampler : nullptr;
}

int32_t SampleIteratorObject::nextNameIndex(int32_t index)
{
    if (m_remaining && liveSampler() && index < std::numeric_limits<int32_t>::max())
        return index + 1;
    m_remaining = 0;
    return 0;
}

Atom SampleIteratorObject::nextValue(int32_t)
{
    ProfilerSampler* sampler = m_remaining ? liveSampler() : nullptr;
    if (!sampler) {
        m_remaining = 0;
        return kUndefinedAtom;
    }
    const SampleInfo info = sampler->readSample(m_cursor);
    --m_remaining;
    Atom value = convert(info);
    if (value == kUndefinedAtom)
        m_remaining = 0;
    return value;
}

Atom SampleIteratorObject::nextName(int32_t)
{
    m_remaining = 0;
    return kUndefinedAtom;
}

ClassClosure* SampleIteratorObject::factoryClass(uint32_t slot) const
{
    switch (slot) {
    case kStackFrameClass:
        return ClassFactoryStaticSlots::get_StackFrameClass(m_factory);
    case kSampleClass:
        return ClassFactoryStaticSlots::get_SampleClass(m_factory);
    case kDeleteObjectSampleClass:
        return ClassFactoryStaticSlots::get_DeleteObjectSampleClass(m_factory);
    default:
        return ClassFactoryStaticSlots::get_NewObjectSampleClass(m_factory);
    }
}

Atom SampleIteratorObject::convert(const SampleInfo& info)
{
    switch (info.type) {
    case SampleType::Timer: {
        OxmObject* sample = constructed(factoryClass(kSampleClass));
        if (!sample)
            return kUndefinedAtom;
        SampleSlots::set_time(sample, double(info.time));
        Atom stack = stackOf(info);
        if (stack == kUndefinedAtom)
            return kUndefinedAtom;
        SampleSlots::set_stack(sample, isObjectAtom(stack) ? atomPointer<OxmObject>(stack) : nullptr);
        return sample->atom();
    }
    case SampleType::TypedObject:
    case SampleType::NewObject: {
        OxmObject* sample = constructed(factoryClass(kNewObjectSampleClass));
        if (!sample)
            return kUndefinedAtom;
        SampleSlots::set_time(sample, double(info.time));
        NewObjectSampleSlots::set_id(sample, double(info.id));
        Atom stack = stackOf(info);
        if (stack == kUndefinedAtom)
            return kUndefinedAtom;
        SampleSlots::set_stack(sample, isObjectAtom(stack) ? atomPointer<OxmObject>(stack) : nullptr);
        if (info.type == SampleType::TypedObject) {
            if (info.object)
                NewObjectSampleSlots::set_m_object(sample, objectAtom(info));
            NewObjectSampleSlots::set_type(sample, typeClass(info));
        }
        NewObjectSampleSlots::set_m_size(sample, double(info.size));
        return sample->atom();
    }
    case SampleType::DeletedObject: {
        OxmObject* sample = constructed(factoryClass(kDeleteObjectSampleClass));
        if (!sample)
            return kUndefinedAtom;
        SampleSlots::set_time(sample, double(info.time));
        DeleteObjectSampleSlots::set_id(sample, double(info.id));
        DeleteObjectSampleSlots::set_size(sample, double(info.size));
        return sample->atom();
    }
    }
    return kUndefinedAtom;
}

Atom SampleIteratorObject::stackOf(const SampleInfo& info)
{
    if (!info.depth)
        return kNullObjectAtom;
    ClassClosure* frameClass = factoryClass(kStackFrameClass);
    // Made first, so that the frames are held while the next ones are made.
    auto* frames = static_cast<ArrayObject*>(toplevel()->newArray(nullptr, 0));
    const uint8_t* at = info.frames;
    for (uint32_t i = 0; i < info.depth; ++i, at += samples::kFrameRecordBytes) {
        // The buffer goes when sampling stops (a frame's construction may
        // run code that stops it).
        if (!liveSampler())
            return kUndefinedAtom;
        uintptr_t record[4];
        std::memcpy(record, at, sizeof record);
        OxmObject* frame = constructed(frameClass);
        if (!frame)
            return kUndefinedAtom;
        StackFrameSlots::set_line(frame, uint32_t(record[1]));
        if (record[0] == 1) {
            StackFrameSlots::set_scriptID(frame, double(uint64_t(record[2]) | (sizeof(uintptr_t) == 4 ? uint64_t(record[3]) << 32 : 0)));
        } else {
            auto* method = reinterpret_cast<MethodInfo*>(record[0]);
            auto* name = reinterpret_cast<String*>(record[2]);
            StackFrameSlots::set_name(frame, name ? name : method ? method->getMethodName() : nullptr);
            StackFrameSlots::set_file(frame, reinterpret_cast<String*>(record[3]));
            StackFrameSlots::set_scriptID(frame, 0);
        }
        const Atom made = frame->atom();
        frames->push(&made, 1);
    }
    return frames->atom();
}

ClassClosure* SampleIteratorObject::typeClass(const SampleInfo& info) const
{
    Toplevel* top = toplevel();
    const uintptr_t tag = info.typeValue & KKgc::AllocationSampler::kTypeTagMask;
    if (tag == KKgc::AllocationSampler::kStringType)
        return builtin(top, BuiltinClassId::String);
    if (tag == KKgc::AllocationSampler::kNamespaceType)
        return builtin(top, BuiltinClassId::Namespace);
    if (tag)
        return builtin(top, BuiltinClassId::Object);
    if (info.object) {
        auto* object = static_cast<OxmObject*>(info.object);
        if (dynamic_cast<ClassClosure*>(object))
            return builtin(top, BuiltinClassId::Class);
        if (dynamic_cast<FunctionObject*>(object))
            return builtin(top, BuiltinClassId::Function);
    }
    // The class object is the innermost scope of its instances' initializer.
    const auto* table = reinterpret_cast<const DispatchTable*>(info.typeValue);
    MethodEnv* init = table ? table->init() : nullptr;
    ScopeChain* scope = init ? init->scope() : nullptr;
    if (!scope || scope->size() == 0)
        return builtin(top, BuiltinClassId::Object);
    if (scope->size() == 1)
        return builtin(top, BuiltinClassId::Class);
    const Atom innermost = scope->getScope(scope->size() - 1);
    if (!isObjectAtom(innermost))
        return builtin(top, BuiltinClassId::Object);
    if (auto* cls = dynamic_cast<ClassClosure*>(atomPointer<OxmObject>(innermost)))
        return cls;
    return builtin(top, BuiltinClassId::Class);
}

} // namespace qorex
