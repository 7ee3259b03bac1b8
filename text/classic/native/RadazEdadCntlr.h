#pragma once
// The controller of one platform text input: the overlay editor that
// stands in for the platform's own text control on Linux, and the rules
// for beginning, changing and ending an edit.
//
// The editor is the controller's own text, selection and look, placed over
// the stage in stage-view points. It is on screen while a NativeTextHost
// (the shell's stage view) holds it; it takes keys, typed text and
// composition only while it is the host's first responder. The platform's
// soft keyboard is the host's: it posts did-show, will-hide and did-hide to
// every editor it holds, and each one that is first responder reports them.
// There is no clear button: a desktop field is cleared with the keys.
//
// Edits from the user pass maxChars (from version 14 also for deletions)
// and the restrict map; text set by script is not filtered.

#include "text/classic/native/RestrictMap.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace textinput {

class RadazEdadPlatform;

// A rectangle in stage-view points.
struct ViewRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

class RadazEdadCntlr;

// The stage view that holds overlay editors and owns the soft keyboard.
class NativeTextHost {
public:
    virtual ~NativeTextHost() = default;
    virtual ViewRect bounds() const = 0;
    virtual double screenScale() const = 0;
    // Whether a classic text field already has the keyboard up.
    virtual bool classicKeyboardActive() const = 0;
    // Full screen without interaction: nothing may be edited.
    virtual bool fullScreenWithoutInteraction() const = 0;
    virtual void attach(RadazEdadCntlr& editor) = 0;
    virtual void detach(RadazEdadCntlr& editor) = 0;
    // 'editor' becomes first responder or resigns (the keyboard goes).
    virtual void becomeFirstResponder(RadazEdadCntlr& editor) = 0;
    // The first responder began its edit: the keyboard comes up.
    virtual void editingBegan(RadazEdadCntlr& editor) = 0;
    virtual void resignFirstResponder(RadazEdadCntlr& editor) = 0;
    virtual bool isFirstResponder(const RadazEdadCntlr& editor) const = 0;
    // The stage moves so that 'target' lies in 'visible' (both the bounds: back).
    virtual void scrollRectIntoView(const ViewRect& target, const ViewRect& visible) = 0;
    // Whether the stage view is turning to another orientation now (the
    // keyboard hides and shows again meanwhile).
    virtual bool isReorienting() const { return false; }
};

class RadazEdadCntlr {
public:
    // The compatibility gates the controller applies.
    struct Versions {
        bool v14 = true;   // maxChars also refuses deletions that stay too long
        bool v15 = true;   // the dispatch flag is forced at keyboard hide; select-all on single line
    };

    RadazEdadCntlr(RadazEdadPlatform& platform, bool multiline, bool panning);
    RadazEdadPlatform& platform() const { return m_platform; }
    ~RadazEdadCntlr();
    RadazEdadCntlr(const RadazEdadCntlr&) = delete;
    RadazEdadCntlr& operator=(const RadazEdadCntlr&) = delete;

    // ---- Placement ----
    void setStage(NativeTextHost* host);
    NativeTextHost* stageView() const { return m_host; }
    // The host is going: no notification, no further use of it.
    void forgetStage()
    {
        m_host = nullptr;
        m_editing = false;
    }
    void updateViewPort(const ViewRect& frame) { m_frame = frame; }
    const ViewRect& frame() const { return m_frame; }

    // ---- Editing control ----
    void beginEditing();
    void endEditing();
    bool editable() const;
    void setEditable(bool on);
    void setDisableInteraction(bool on);
    bool isFirstResponder() const { return m_host && m_host->isFirstResponder(*this); }

    // ---- Values ----
    void setText(std::u16string text);
    const std::u16string& text() const { return m_text; }
    // What the editor shows: the text, or U+25CF per unit for secure entry.
    std::u16string shownText() const;
    void setDisplayAsPassword(bool on) { m_secure = on; }
    bool displayAsPassword() const { return m_secure; }
    void setVisible(bool on) { m_visible = on; }
    bool visible() const { return m_visible; }
    void setRestrictMap(std::unique_ptr<RestrictMap> map) { m_restrict = std::move(map); }
    void setVersions(Versions versions) { m_versions = versions; }
    bool multiline() const { return m_multiline; }

    // ---- Selection (units of the text) ----
    int32_t selectionStartIndex() const;
    int32_t selectionEndIndex() const;
    void setSelection(int32_t a, int32_t b);
    int32_t caret() const { return m_selEnd; }
    // The selection the editor shows, single-line or not: [lo, hi).
    int32_t shownSelectionStart() const { return std::min(m_selStart, m_selEnd); }
    int32_t shownSelectionEnd() const { return std::max(m_selStart, m_selEnd); }

    // ---- Input while first responder ----
    // Typed text replaces the selection when the edit rules allow it.
    // Answers whether it was taken.
    bool typeText(const std::u16string& typed);
    // The composition shown at the caret (not yet text); empty ends it.
    void setComposition(std::u16string composition) { m_composition = std::move(composition); }
    const std::u16string& composition() const { return m_composition; }
    bool deleteBackward();
    // The Return key: a line break in a multi-line editor, else the
    // platform's return-key answer (Enter down and up), and the keyboard
    // goes unless they were prevented.
    void returnKey();
    // Whether the edit of [start, start + length) by 'replacement' is allowed.
    bool shouldChangeText(uint32_t start, uint32_t length, const std::u16string& replacement) const;

    // ---- The host's keyboard notifications ----
    void keyboardDidShow(const ViewRect& keyboard);
    void keyboardWillHide();
    void keyboardDidHide();
    bool willDispatchSoftKeyboardDeactivateEvent() const { return m_dispatchDeactivate; }

private:
    bool replaceSelection(const std::u16string& with);
    void panStageForVisibility(const ViewRect& keyboard);

    RadazEdadPlatform& m_platform;
    NativeTextHost* m_host = nullptr;
    std::unique_ptr<RestrictMap> m_restrict;
    std::u16string m_text;
    std::u16string m_composition;
    ViewRect m_frame;
    Versions m_versions;
    int32_t m_selStart = 0, m_selEnd = 0;
    bool m_multiline;
    bool m_editable = true;
    bool m_secure = false;
    bool m_visible = true;
    bool m_panning;
    bool m_disableInteraction = false;
    bool m_editing = false;
    int m_deactivateTrigger = 0;   // 1: the Return key hid the keyboard
    bool m_dispatchDeactivate = true;
    // The keyboard last hid while the stage view turned: its next show
    // first asks "softKeyboardActivating" again (its answer is not used).
    bool m_orientationChanging = false;
};

} // namespace textinput
