#pragma once
// The native half of mirel.utils::ProductManager. This platform has no other
// products: construction works and isAllowed is true, but nothing is
// launched, downloaded or upgraded and every operation answers false or null.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

class ProductManagerObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // The name is not kept.
    void ctor(qorex::String* name, bool shared);
    bool get_running() { return false; }
    bool get_installed() { return false; }
    bool launch(qorex::String*) { return false; }
    qorex::String* get_installedVersion() { return nullptr; }
    bool doDownload(qorex::String* caption, qorex::String* path);
    bool doSelfUpgrade(qorex::String*) { return false; }

    bool shared() const { return m_shared; }
    // The path of the last download asked for (null before one, or for a
    // download without a file name); nothing is fetched.
    qorex::String* requestedPath() const { return m_requestedPath.get(); }
    ~ProductManagerObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

private:
    bool m_shared = false;
    KKgc::RCPtr<qorex::String> m_requestedPath;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::ProductManagerObject;

class ProductManagerClass final : public ClassClosure {
public:
    explicit ProductManagerClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    ProductManagerClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    { }
    // No product manager is disabled here.
    bool get_isAllowed() { return true; }
};

} // namespace qorex
