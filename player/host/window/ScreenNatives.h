#pragma once
// The native halves of zolvo.display::Screen. The device has one screen,
// the size of the device profile's; it is the main screen, with its whole
// area visible. Script code cannot make a Screen: the class makes its one
// main screen on the first read.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>

namespace coreplayer {

class PlayerToplevel;

class ScreenObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    static ScreenObject* create(PlayerToplevel& top, int32_t width, int32_t height);

    // New Rectangles on every read.
    qorex::OxmObject* get_bounds();
    qorex::OxmObject* get_visibleBounds() { return get_bounds(); }
    int32_t get_colorDepth() { return kColorDepth; }

    // True when 'x, y, width, height' overlaps the screen by some area.
    bool overlaps(double x, double y, double width, double height) const;

private:
    static constexpr int32_t kColorDepth = 24;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::ScreenObject;

class ScreenClass final : public ClassClosure {
public:
    explicit ScreenClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    ScreenClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
    ~ScreenClass() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The same object on every read.
    ScreenObject* get_mainScreen();
    // A new Array of every screen.
    OxmObject* get_screens();
    // A new Array of the screens that 'rect' overlaps; TypeError 2007 for null.
    OxmObject* getScreensForRectangle(OxmObject* rect);

private:
    KKgc::RCPtr<ScreenObject> m_mainScreen;
};

} // namespace qorex
