#pragma once
// An instance of JSON's reviver walker: holds the reviver function its
// constructor was given, and walks a parsed value with it.

#include "vm/core/objects/OxmObject.h"

namespace qorex {

class FunctionObject;

class WalkerObject final : public OxmObject {
public:
    static WalkerObject* create(KKgc::GC* gc, DispatchTable* ivtable, OxmObject* prototype);
    WalkerObject(DispatchTable* ivtable, OxmObject* prototype);
    ~WalkerObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    FunctionObject* reviver() const { return m_reviver; }
    void setReviver(FunctionObject* reviver);

    // The reviver walk of holder[name] (TypeError 1009/1010 for a null or undefined holder).
    Atom walk(Atom holder, String* name);

private:
    FunctionObject* m_reviver = nullptr;   // counted
};

} // namespace qorex
