#pragma once
// The class object of Dictionary: its instances are DictionaryObjects, and
// its instance type is marked as a dictionary type when it is made.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class DictionaryClass final : public ClassClosure {
public:
    static DictionaryClass* create(KKgc::GC* gc, DispatchTable* cvtable);
    explicit DictionaryClass(DispatchTable* cvtable);

    // The creation procedure: a DictionaryObject of the class's instance
    // table delegating to its prototype (a strong table until init runs).
    static OxmObject* createInstance(ClassClosure* cls);
};

} // namespace qorex
