#pragma once
// The natives of zolvo.sampler's package functions, over the core's VM
// sampler (vm/exec/sampler/ProfilerSampler.h). A core may have none: then
// the controls do nothing, getSampleCount answers -1, getSize 0 and
// getMasterString null. The controls, sampleInternalAllocs and
// getMasterString also need the calling code in the localTrusted, runtime
// or application sandbox, and answer the same way without.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class ClassClosure;
class OxmObject;
class String;

class SamplerScript {
public:
    static void startSampling(OxmObject* global);
    static void stopSampling(OxmObject* global);
    static void pauseSampling(OxmObject* global);
    static void clearSamples(OxmObject* global);
    static void sampleInternalAllocs(OxmObject* global, bool on);
    static double getSampleCount(OxmObject* global);
    // A double: 8 bytes; an object, string or namespace: its own size for
    // memory accounting; anything else (null, undefined, int, boolean): one
    // value word.
    static double getSize(OxmObject* global, Atom value);
    // The string whose buffer a dependent string shares, else null.
    static String* getMasterString(OxmObject* global, String* text);

    // An iterator over the samples made of cf's classes; undefined with no
    // sampler, one not enabled, or no sample.
    static Atom _getSamples(OxmObject* global, ClassClosure* cf);
    // An iterator over the names o's type binds (its instances' type for a
    // class and instanceNames); undefined for a non-object or no sampler.
    static Atom getMemberNames(OxmObject* global, Atom o, bool instanceNames);
    // Whether qname names an accessor of obj's type or a base; false with
    // no sampler.
    static bool isGetterSetter(OxmObject* global, Atom obj, OxmObject* qname);
    // The calls counted for the method, getter (type 1) or setter (type 2)
    // 'qname' names on obj (a function's own with no name; without obj, the
    // global object's of the script of the running code's domain that
    // defines the name, else the library's); -1 with no sampler or no such
    // method.
    static double _getInvocationCount(OxmObject* global, Atom obj, OxmObject* qname, uint32_t type);
    // A method closure's receiver, else undefined.
    static Atom getSavedThis(OxmObject* global, OxmObject* f);
    // The scope objects a function captured, innermost first; null for none.
    static OxmObject* getLexicalScopes(OxmObject* global, OxmObject* f);
    // This runtime keeps no sampler callback.
    static void _setSamplerCallback(OxmObject* global, OxmObject* f);

    // The size getSize answers for 'value' (also with no sampler).
    static double sizeOf(Atom value);
};

} // namespace qorex
