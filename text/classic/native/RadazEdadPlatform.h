#pragma once
// The player's side of one platform text input: every property of a
// RadazEdad kept in one cache, the codes of its enumerated properties,
// the viewport carried into stage-view points, and the editor's events
// carried back to the script object through its Callback.
//
// Callers hold the player's entry: the script object's natives do, and the
// shell enters the player before it hands the editor any input.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "text/classic/native/OverlayEditorView.h"
#include "text/classic/native/RadazEdadCntlr.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace textinput {

// The script object's side: each operation dispatches its event.
class RadazEdadCallback {
public:
    virtual ~RadazEdadCallback() = default;
    virtual void onFocusChange(bool focusIn) = 0;
    // Answers whether the cancelable "mouseFocusChange" was prevented.
    virtual bool onMouseFocusChange() = 0;
    virtual void onChange() = 0;
    virtual bool onSoftKeyboardActivating() = 0;
    // The keyboard's area in device pixels.
    virtual void onSoftKeyboardActivate(const render::SRECT& keyboard) = 0;
    virtual void onSoftKeyboardDeactivate(const char* trigger) = 0;
    // The Enter key, down or up; answers whether it was prevented.
    virtual bool onKeyEvent(bool down) = 0;
    virtual void onComplete() = 0;
};

// The codes the enumerated properties keep, and their names.
struct RadazEdadCodes {
    // Index of 'name' in 'names' (null-terminated), or -1. Exact, case kept.
    static int32_t codeOf(const char* const* names, const std::u16string* name);
    static constexpr const char* kSoftKeyboardTypes[] = {"default", "punctuation", "url", "number", "contact", "email", nullptr};
    static constexpr const char* kReturnKeyLabels[] = {"default", "done", "go", "next", "search", nullptr};
    static constexpr const char* kAutoCapitalize[] = {"none", "word", "sentence", "all", nullptr};
    static constexpr const char* kTextAligns[] = {"left", "right", "center", "justify", "start", "end", nullptr};
    // Left 0, centre 1, right 2: what the editor shows for an alignment code.
    static int32_t shownAlignment(int32_t code);
};

class RadazEdadPlatform {
public:
    static constexpr uint32_t kAutoCorrectFlag = 0x04, kBorderFlag = 0x08, kBackgroundFlag = 0x10;
    static constexpr uint32_t kBoldFlag = 0x20, kItalicFlag = 0x40, kVisibleFlag = 0x80;

    // 'visibleByDefault': the creating code is of version 14 or later.
    RadazEdadPlatform(RadazEdadCallback* callback, bool multiline, bool visibleByDefault, bool panning);

    RadazEdadCntlr& controller() { return m_controller; }
    const RadazEdadCntlr& controller() const { return m_controller; }
    void setCallback(RadazEdadCallback* callback) { m_callback = callback; }
    // What the editor shows on screen and in bitmaps; none: it draws nothing.
    void setView(std::unique_ptr<OverlayEditorView> view) { m_view = std::move(view); }
    OverlayEditorView* view() const { return m_view.get(); }

    void setDisableInteraction(bool on) { m_controller.setDisableInteraction(on); }
    void setText(std::u16string text) { m_controller.setText(std::move(text)); }
    const std::u16string& text() const { return m_controller.text(); }
    void setFontFamily(std::optional<std::u16string> family) { m_fontFamily = std::move(family); }
    const std::optional<std::u16string>& fontFamily() const { return m_fontFamily; }
    void setFontSize(int32_t size) { m_fontSize = size; }
    int32_t fontSize() const { return m_fontSize; }
    // 0xAARRGGBB; the setter forces alpha 0xFF.
    void setColor(uint32_t rgb) { m_color = rgb | 0xff000000u; }
    uint32_t color() const { return m_color; }
    void setFlag(uint32_t flag, bool on);
    bool flag(uint32_t flag) const { return (m_flags & flag) != 0; }
    void setBold(bool on) { setFlag(kBoldFlag, on); }
    void setItalic(bool on) { setFlag(kItalicFlag, on); }
    void setDisplayAsPassword(bool on) { m_controller.setDisplayAsPassword(on); }
    bool displayAsPassword() const { return m_controller.displayAsPassword(); }
    void setMaxChars(int32_t n) { m_maxChars = n; }
    int32_t maxChars() const { return m_maxChars; }
    // Null: no restriction; "" allows nothing.
    void setRestrict(std::optional<std::u16string> pattern);
    const std::optional<std::u16string>& restrict() const { return m_restrict; }
    void setReturnKeyLabel(int32_t code) { m_returnKeyLabel = code; }
    int32_t returnKeyLabel() const { return m_returnKeyLabel; }
    void setTextAlign(int32_t code) { m_textAlign = code; }
    int32_t textAlign() const { return m_textAlign; }
    void setSoftKeyboardType(int32_t code) { m_softKeyboardType = code; }
    int32_t softKeyboardType() const { return m_softKeyboardType; }
    void setAutoCapitalize(int32_t code) { m_autoCapitalize = code; }
    int32_t autoCapitalize() const { return m_autoCapitalize; }
    void setLocale(std::optional<std::u16string> locale) { m_locale = std::move(locale); }
    const std::optional<std::u16string>& locale() const { return m_locale; }
    void setEditable(bool on) { m_controller.setEditable(on); }
    bool editable() const { return m_controller.editable(); }
    void setAutoCorrect(bool on) { setFlag(kAutoCorrectFlag, on); }
    void setVisible(bool on);
    bool visible() const { return flag(kVisibleFlag); }
    void selectRange(int32_t anchor, int32_t active) { m_controller.setSelection(anchor, active); }
    int32_t selectionAnchorIndex() const { return m_controller.selectionStartIndex(); }
    int32_t selectionActiveIndex() const { return m_controller.selectionEndIndex(); }

    // The stage's view takes the editor, and the stored viewport is applied.
    void addToStage(NativeTextHost* host, const render::MATRIX& stageMatrix, int32_t antialias, double stageScale);
    // The editor leaves its stage view; 'keyboardRectCleared' tells whether
    // the stage's softKeyboardRect is to be emptied (version 14 and a
    // deactivate event pending).
    bool removeFromStage(bool v14);
    // 'viewPort' in stage pixels; 'stageMatrix' maps twips to device
    // sub-pixels, 'antialias' of them a pixel (the display list's factor).
    // Without a stage only the rectangle is kept.
    void updateViewPort(const render::SRECT& viewPort, const render::MATRIX* stageMatrix, int32_t antialias, double stageScale);
    const render::SRECT& viewPort() const { return m_viewPort; }
    double stageScale() const { return m_stageScale; }
    // The font's point size on the screen, from the size and stage scale.
    int32_t pointSize() const;

    void assignFocus() { m_controller.beginEditing(); }
    void clearFocus() { m_controller.endEditing(); }

    // ---- The controller's entries ----
    void notifyBeginEditing();
    void notifyEndEditing();
    bool notifyShouldEndEditing();
    void notifyChange();
    bool notifySoftKeyboardActivating();
    void notifySoftKeyboardActivate(const render::SRECT& keyboard);
    void notifySoftKeyboardDeactivate(int triggerType);
    bool notifyReturnKey();

private:
    RadazEdadCallback* m_callback;
    RadazEdadCntlr m_controller;
    std::unique_ptr<OverlayEditorView> m_view;
    std::optional<std::u16string> m_restrict;
    std::optional<std::u16string> m_fontFamily;
    std::optional<std::u16string> m_locale;
    render::SRECT m_viewPort;
    uint32_t m_flags;
    int32_t m_maxChars = 0;
    int32_t m_softKeyboardType = 0, m_autoCapitalize = 0, m_returnKeyLabel = 0;
    int32_t m_textAlign = 4;
    uint32_t m_color = 0xff000000u;
    int32_t m_fontSize = 0;
    double m_stageScale = 1.0;
};

} // namespace textinput
