#pragma once
// The native classes of the event tests' block: TestDispatcher answers the
// display-tree questions of propagation as the test sets them, Recorder
// runs a C++ action for each event its bound method receives.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"

#include <functional>

namespace coreplayer {
class DisplayList;
class SObject;
}

namespace coreplayer::test {

class TestDispatcherObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // Makes it the display object of 'node' (and 'node' its node).
    void attach(SObject* node);

    bool isDisplayObject() const override { return m_node != nullptr; }
    SObject* displayNode() const override { return m_node; }
    DisplayList* displayList() override { return m_list; }
    bool isStage() const override { return stage; }
    bool isLoaderInfo() const override { return loaderInfo; }
    bool isDispatchRoot() const override { return dispatchRoot; }
    bool isNativeWindow() const override { return nativeWindow; }

    DisplayList* m_list = nullptr;   // not owned
    bool stage = false;
    bool loaderInfo = false;
    bool dispatchRoot = false;
    bool nativeWindow = false;

private:
    SObject* m_node = nullptr;
};

class RecorderObject final : public qorex::OxmObject {
public:
    using OxmObject::OxmObject;
    std::function<void(EventObject*)> action;
};

// What plain listeners (Recorder.newPlainListener) call.
inline std::function<void(qorex::Atom event)>& plainListenerHook()
{
    static std::function<void(qorex::Atom)> hook;
    return hook;
}

} // namespace coreplayer::test

namespace qorex {
using coreplayer::EventDispatcherObject;
using coreplayer::EventObject;
using coreplayer::test::RecorderObject;
using coreplayer::test::TestDispatcherObject;
} // namespace qorex
