#pragma once
// The native half of zolvo.display::SimpleButton: four state objects (up,
// over, down, hit test). A button a timeline placed builds them from its
// button character's records; one script code made starts from the
// character bound to its class, or from the empty default button. The
// display list shows one state at a time as the node's button mode changes
// (1 up, 2 over, 3 down, 4 pressed and dragged out, which shows over):
// the shown state object's node is the button node's only state child.
//
// MorphShapeObject and StaticTextObject are the display objects of morph
// shapes and static texts; TimelineOnlyClass is their class object, which
// refuses construction unless a timeline parked the node (ArgumentError 2012).

#include "player/display/script/objects/InteractiveObject.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>

namespace coreplayer {

class CorePlayer;

class SimpleButtonObject : public InteractiveObject {
public:
    enum State : int32_t { kUp = 0, kOver = 1, kDown = 2, kHitTest = 3, kStates = 4 };

    QX_NATIVE_FIELDS;

    SimpleButtonObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~SimpleButtonObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The native construction (run first by the compiled constructor): the
    // node, its name on the parent, the states of its character.
    void construct();

    // ---- Natives (the state getters and the hit-test state setter are fields) ----
    void set_upState(DisplayObject* value);
    void set_overState(DisplayObject* value);
    void set_downState(DisplayObject* value);
    bool get_enabled() { return LegacyMembers::read(legacyMembers().enabled, true); }
    void set_enabled(bool value) { legacyMembers().enabled = value ? 1 : 0; }
    bool get_trackAsMenu();
    void set_trackAsMenu(bool value) { legacyMembers().trackAsMenu = value ? 1 : 0; }
    bool get_useHandCursor() { return LegacyMembers::read(legacyMembers().useHandCursor, true); }
    void set_useHandCursor(bool value) { setUseHandCursor(value); }
    // A new SoundTransform of the player's sound transform, shared by all buttons.
    qorex::OxmObject* get_soundTransform();
    // TypeError 2007 naming "sndTransform" for null; else the player's sound
    // transform takes the value's percentages.
    void set_soundTransform(qorex::OxmObject* value);
    void _updateButton();

    DisplayObject* state(int32_t index) const { return (this->*kStateFields[index]).get(); }
    // The state object a button mode shows (1 up, 2 over, 3 down, 4 over); null when none.
    DisplayObject* stateForMode(int32_t mode) const;
    // Makes 'object' the node's child at index 0, taking out the state
    // child shown before; errors are reported as uncaught.
    void showState(DisplayObject* object);

private:
    // The node's player, else the VM core's; null on a core without one.
    CorePlayer* player() const;
    void setState(int32_t index, DisplayObject* value);
    // Re-shows 'mode' when the node shows it now.
    void reshowIfShown(int32_t mode);
    // Builds the four states from the node's button character.
    void buildStates();

    KKgc::RCPtr<DisplayObject> m_upState;
    KKgc::RCPtr<DisplayObject> m_overState;
    KKgc::RCPtr<DisplayObject> m_downState;
    KKgc::RCPtr<DisplayObject> m_hitTestState;
    // The four by State.
    static KKgc::RCPtr<DisplayObject> SimpleButtonObject::* const kStateFields[kStates];
};

class MorphShapeObject final : public DisplayObject {
public:
    using DisplayObject::DisplayObject;
};

class StaticTextObject final : public DisplayObject {
public:
    using DisplayObject::DisplayObject;
    // The characters of the node's glyph records, lines separated by a line
    // feed from movie version 10 (none before); null when they cannot be read.
    qorex::String* get_text();
};

class TimelineOnlyClass final : public qorex::ClassClosure {
public:
    // 'make' makes a bare instance; it runs only after the check passed.
    TimelineOnlyClass(qorex::DispatchTable* cvtable, qorex::CreateInstanceProc make);
    // Without a procedure nothing is made.
    explicit TimelineOnlyClass(qorex::DispatchTable* cvtable);

private:
    static qorex::OxmObject* checkConstructing(qorex::ClassClosure* cls);
    qorex::CreateInstanceProc m_make;
};

} // namespace coreplayer
