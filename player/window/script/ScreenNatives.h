#pragma once
// The native halves of zolvo.display::Screen over the class's screen
// source (the stand-in device's, ScreenSource.h). Every read first checks
// the "screen" permission of the running code; each read of mainScreen or
// screens makes new Screen objects. Script code cannot make a Screen.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/window/script/ScreenSource.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

class PlayerToplevel;

class ScreenObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // A new Screen; without a record its rectangles are null and its depth 0.
    static ScreenObject* create(PlayerToplevel& top, const ScreenRecord* record);

    // The same Rectangles on every read.
    qorex::OxmObject* get_bounds() { return m_bounds.get(); }
    qorex::OxmObject* get_visibleBounds() { return m_visibleBounds.get(); }
    int32_t get_colorDepth() { return m_colorDepth; }

private:
    KKgc::RCPtr<qorex::OxmObject> m_bounds;
    KKgc::RCPtr<qorex::OxmObject> m_visibleBounds;
    int32_t m_colorDepth = 0;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::ScreenObject;

class ScreenClass final : public ClassClosure {
public:
    explicit ScreenClass(DispatchTable* cvtable);
    ScreenClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~ScreenClass() override;

    // A new Screen of the source's main screen.
    ScreenObject* get_mainScreen();
    // A new Array of a new Screen per screen; null without a list.
    OxmObject* get_screens();
    // The screens 'rect' meets: its x, width, y and height rounded to the
    // nearest integer (ties to even) as left = x, right = x + width, top =
    // y, bottom = y + height. TypeError 2007 for null.
    OxmObject* getScreensForRectangle(OxmObject* rect);

private:
    void checkAccess();
    OxmObject* arrayOf(const std::optional<std::vector<coreplayer::ScreenRecord>>& list);

    std::unique_ptr<coreplayer::ScreenSource> m_source;
};

} // namespace qorex
