#pragma once
// What display nodes use of the classic text field of an edit-text node
// (its rich-text engine): the flags, the text, the drawing colour
// transform, drawing with device fonts into a text canvas, and adding the
// text's glyph outlines to the raster. The text-field subsystem answers
// these through the player's TextFields; without one, edit text has none.

#include "render/raster/primitives/SRect.h"

#include "player/display/hooks/FieldPointer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace legacy { class ScriptObject; }
namespace render { class LockablePixelStore; class RColor; struct ColorTransform; }

namespace coreplayer {

class BlendStack;
class DeviceTextRuns;
class SObject;
class TextInputClient;
class ZolvoKey;
struct NodeDrawRequest;
struct NodeEdges;
struct TransformState;

// A platform drawing target over a dirty rectangle: a clip scope of a
// pixel store (none for a view without one).
struct TextCanvas {
    bool hasStore = false;
    render::LockablePixelStore* store = nullptr;   // locked while the canvas is drawn on
    render::SRECT clip;                            // pixels of the store; empty: all of it
    uint8_t pixelFormat = 1;          // 0: 16 bits per pixel
    bool acceptsDeviceText = true;    // plain stores do; texture surfaces and views of other stores do not
    bool hasDrawingInterface = false;
    DeviceTextRuns* runs = nullptr;   // glyph runs drawn from textures instead of into the store; null: none
};

// The text object that has the focus, as the player core asks for it
// (CorePlayer::focusedTextObject): the platform's text input of the field
// (typed strings and the input method's composition and questions); none
// for a field that takes none.
class EditTextObject {
public:
    virtual ~EditTextObject() = default;
    virtual TextInputClient* textInput() { return nullptr; }
};

class RichEditView : public EditTextObject {
public:
    static constexpr uint32_t kEmbeddedOutlines = 0x100;
    static constexpr uint32_t kSnapshotText = 0x400;
    static constexpr uint32_t kBorder = 0x800;
    static constexpr uint32_t kBackground = 0x200000;

    virtual uint32_t flags() const = 0;
    // The field's rectangle in twips, as autoSize left it.
    virtual render::SRECT bounds() = 0;
    virtual int32_t textLength() const = 0;
    // Characters from..to - 1, line ends written as 'lineSeparator'.
    virtual std::u16string getTextRange(int32_t from, int32_t to, const char16_t* lineSeparator) = 0;
    virtual void setDrawColorTransform(const render::ColorTransform& transform) = 0;
    // Device fonts into the canvas; 'clipPixels' null for none.
    virtual void drawToCanvas(TextCanvas& canvas, const BlendStack* blend, const render::SRECT* clipPixels) = 0;
    // The glyph outlines into the raster, clipped by 'clip' (null: none).
    virtual void addGlyphOutlines(const TransformState& state, SObject& node, render::RColor* clip) = 0;
    // The background, border and glyph outlines as the node's edges, for
    // the software drawer (nothing for a hit test).
    virtual void buildEdges(const NodeDrawRequest& request, NodeEdges& out) = 0;

    // Editing: a key of the text focus (1 when handled), a pointer event
    // (true when used), the text focus arriving or leaving, and one
    // frame's scrolling while a drag selection is outside the field.
    virtual int32_t handleKey(const ZolvoKey&) { return 0; }
    virtual bool handlePointer(int32_t, int32_t, FieldPointer, int32_t) { return false; }
    virtual void setFocus(bool) { }
    virtual void dragAutoScroll() { }
    // Whether a style sheet is attached; then a pointer move anywhere
    // (device pixels of the display list) restyles the link under it.
    virtual bool hasStyleSheet() const { return false; }
    virtual void updateLinkHover(int32_t, int32_t) { }
    // A script width (or height) in twips: the field's box keeps its left
    // (top) edge and takes that size; false when it had it already.
    virtual bool setBoundsSize(bool width, int32_t twips) = 0;
};

// Whether the device has a font for a name.
class DeviceFontChecker {
public:
    virtual ~DeviceFontChecker() = default;
    virtual bool deviceFontExists(const std::string& name) = 0;
};

class TextFields {
public:
    virtual ~TextFields() = default;
    // The text field of an edit-text node; null when it has none.
    virtual RichEditView* richEditOf(const SObject& node) = 0;
    // A checker of device font names; none without device fonts.
    virtual std::unique_ptr<DeviceFontChecker> makeDeviceFontChecker() { return nullptr; }
    // Whether any field may have a style sheet (and so link hover styles).
    virtual bool mayHaveStyleSheets() const { return true; }
    // Every field made for a node of the subtree binds its variable again
    // (a clip above it was renamed).
    virtual void rebindVariables(const SObject& subtree) { (void)subtree; }
    // Every field with the TV1/TV2 style sheet 'sheet' attached imports its
    // text again.
    virtual void restyleLegacyFields(const legacy::ScriptObject& sheet) { (void)sheet; }
    // The text trace of the player's run, for the text classes that report
    // to it as well (the text engine's lines): whether it is on, and one
    // line of it.
    virtual bool tracesText() const { return false; }
    virtual void traceTextLine(std::string_view line) { (void)line; }
};

} // namespace coreplayer
