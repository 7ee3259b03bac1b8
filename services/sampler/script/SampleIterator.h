#pragma once
// What zolvo.sampler's getSamples answers: an object whose for-each reads
// the core's samples in order, making each one an object of the factory's
// classes (Sample, NewObjectSample, DeleteObjectSample, with StackFrames).
// It ends when the samples it was made over run out, and at once when they
// are cleared or sampling stops (the sampler's generation moves on); a
// for-in ends at its first name.

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class ProfilerSampler;
struct SampleInfo;

class SampleIteratorClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class SampleIteratorObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // An iterator over the samples 'sampler' holds now, made of the classes
    // of 'factory' (a ClassFactory).
    static SampleIteratorObject* create(ProfilerSampler* sampler, ClassClosure* factory);

    int32_t nextNameIndex(int32_t index) override;
    Atom nextValue(int32_t index) override;
    Atom nextName(int32_t index) override;

    uint32_t remaining() const { return m_remaining; }

private:
    // The core's sampler while it is still the one this iterator was made
    // over, with the same samples; else null.
    ProfilerSampler* liveSampler() const;
    // The sample as an object, or undefined when it makes none.
    Atom convert(const SampleInfo& info);
    // The sample's stack as an Array of StackFrames (null for depth 0).
    Atom stackOf(const SampleInfo& info);
    ClassClosure* factoryClass(uint32_t slot) const;
    ClassClosure* typeClass(const SampleInfo& info) const;

    ClassClosure* m_factory = nullptr;   // traced
    uint64_t m_generation = 0;
    uint32_t m_remaining = 0;
    const uint8_t* m_cursor = nullptr;
};

} // namespace qorex
