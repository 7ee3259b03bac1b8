#pragma once
// The stage view's side of the overlay editors on Linux: it holds the
// editors laid over the stage, knows which one is first responder, and
// stands in for the platform's soft keyboard.
//
// The keyboard's frame is the bottom part of the view (40 % by default).
// Making an editor first responder starts text input (the start hook: SDL
// text input in a window) and, once the keyboard was down, posts did-show
// to every editor held; resigning posts will-hide while the editor is
// still first responder, then did-hide, and stops text input. A second
// editor taking over keeps the keyboard up and posts did-show again.
//
// Panning: the stage is moved up so that an editor's frame lies above the
// keyboard; panOffset() is that shift in points (0 or negative), which the
// shell applies when it presents the stage. A host given a scroller (the
// stage view's controller, which animates the move) hands each request to
// it and is told the shift as it is shown; without one the stage moves at
// once, by as much as the frame's bottom lies below the visible part.
//
// The editors are painted over the presented frame (the stage already
// rastered and shifted by the pan offset), in the order they were attached.
// The first responder's caret blinks by the player's clock, as a classic
// field's does (on for the first half of each second); without a clock it
// stays on. The session presents every frame, so a blink needs no present
// of its own.
//
// Full screen without interaction is the stage view's display state, asked
// of the shell; while it holds nothing may be edited.

#include "text/classic/native/RadazEdadCntlr.h"

#include <functional>
#include <vector>

namespace render { class LockablePixelStore; }

namespace textinput {

class OverlayTextHost final : public NativeTextHost {
public:
    static constexpr double kDefaultKeyboardShare = 0.4;

    OverlayTextHost(ViewRect bounds, double screenScale, double keyboardShare = kDefaultKeyboardShare);
    ~OverlayTextHost() override;

    // ---- NativeTextHost ----
    ViewRect bounds() const override { return m_bounds; }
    double screenScale() const override { return m_screenScale; }
    bool classicKeyboardActive() const override { return m_classicKeyboard; }
    bool fullScreenWithoutInteraction() const override { return m_fullScreenWithoutInteraction && m_fullScreenWithoutInteraction(); }
    void attach(RadazEdadCntlr& editor) override;
    void detach(RadazEdadCntlr& editor) override;
    void becomeFirstResponder(RadazEdadCntlr& editor) override;
    void editingBegan(RadazEdadCntlr& editor) override;
    void resignFirstResponder(RadazEdadCntlr& editor) override;
    bool isFirstResponder(const RadazEdadCntlr& editor) const override { return m_firstResponder == &editor; }
    void scrollRectIntoView(const ViewRect& target, const ViewRect& visible) override;

    // ---- The shell's side ----
    // Called with true when text input is to start, false when it ends.
    void setTextInputHook(std::function<void(bool)> hook) { m_textInputHook = std::move(hook); }
    // The player's clock in milliseconds, which times the caret's blink.
    void setClock(std::function<int64_t()> nowMs) { m_clock = std::move(nowMs); }
    // Where scroll requests go (target and visible area in view points);
    // the pan offset is then what setPanOffset was last told.
    void setScroller(std::function<void(const ViewRect& target, const ViewRect& visible)> scroller) { m_scroller = std::move(scroller); }
    void setPanOffset(double points) { m_panOffset = points; }
    // The stage view's bounds (they turn with the device).
    void setBounds(const ViewRect& bounds) { m_bounds = bounds; }
    // The stage view turned to 'bounds' (other bounds than before): a
    // keyboard that is up shows again in the new bounds (did-show); where
    // the keyboard hides on a turn (systems before version 8) it first
    // hides, the editors hearing will-hide and did-hide while the view is
    // reorienting. Without a keyboard up only the bounds change.
    void turn(const ViewRect& bounds);
    void setKeyboardHidesOnTurn(bool on) { m_keyboardHidesOnTurn = on; }
    bool isReorienting() const override { return m_reorienting; }
    // Whether the stage is full screen and not interactive now.
    void setFullScreenQuery(std::function<bool()> query) { m_fullScreenWithoutInteraction = std::move(query); }

    // A classic field's editor has the keyboard up (or down): text input
    // starts or stops with it unless an overlay editor holds the keyboard.
    void setClassicKeyboardActive(bool on);
    RadazEdadCntlr* firstResponder() const { return m_firstResponder; }
    // The held editor whose frame contains the point (the topmost), or null.
    RadazEdadCntlr* editorAt(double x, double y) const;
    bool keyboardShown() const { return m_keyboardShown; }
    ViewRect keyboardFrame() const;
    double panOffset() const { return m_panOffset; }
    // The pan offset in device pixels of the presented frame (0 or negative).
    int32_t panPixels() const;
    // Whether paintEditors would paint anything.
    bool hasEditorsToPaint() const;
    // Paints every visible editor that has a view into 'store' (locked),
    // the presented frame in device pixels, shifted by the pan offset.
    void paintEditors(render::LockablePixelStore& store);
    // Input for the first responder; false without one.
    bool typeText(const std::u16string& text);
    bool setComposition(const std::u16string& text);
    bool returnKey();
    bool deleteBackward();
    // A press outside every editor: the first responder resigns.
    void resignAll();

private:
    void post(void (RadazEdadCntlr::*notification)());
    void postShow();
    bool caretOn() const;

    ViewRect m_bounds;
    double m_screenScale;
    double m_keyboardShare;
    std::vector<RadazEdadCntlr*> m_editors;
    RadazEdadCntlr* m_firstResponder = nullptr;
    std::function<void(bool)> m_textInputHook;
    std::function<void(const ViewRect&, const ViewRect&)> m_scroller;
    std::function<int64_t()> m_clock;
    std::function<bool()> m_fullScreenWithoutInteraction;
    double m_panOffset = 0;
    bool m_keyboardShown = false;
    bool m_reorienting = false;
    bool m_keyboardHidesOnTurn = true;
    bool m_classicKeyboard = false;
};

} // namespace textinput
