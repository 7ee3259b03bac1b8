#pragma once
// The native halves of zolvo.text's TextField, TextFormat, TextRenderer and
// RadazEdadInitOptions, for the generated bindings (which name them inside
// namespace qorex).
//
// A TextFieldObject keeps its node's field (RichEdit) itself, so that a
// field made by script, or taken off the display, keeps its text; the
// player's field registry asks the node's object for it first. Properties
// live in the field, in the object's glyph settings or in TextFormat
// records; the object has no other state.

#include "player/display/script/contextmenu/EditMenu.h"
#include "player/display/script/objects/InteractiveObject.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/format/TextFormatRecord.h"
#include "text/classic/view/FieldRegistry.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <optional>
#include <string>
#include <memory>

namespace qorex {
class ArrayObject;
}

namespace coreplayer {

class LoaderContentObserver;
class StyleSheetObject;

namespace text {
class RichEdit;
// The script side of fields whose nodes have TextField objects: their
// "scroll" listeners and events.
FieldScriptSide& textFieldScriptSide();
// Tells a field when the content of one of its image loaders has its size.
LoaderContentObserver& textFieldLoaderObserver();
}

class TextFormatObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;

    text::TextFormatRecord& record() { return m_record; }
    // A new TextFormat of the running code's toplevel, with no property set.
    static TextFormatObject* create(qorex::Toplevel* top);

    // ---- Natives ----
    qorex::String* get_align();
    // ArgumentError 2008 ("align") for any string but the four names.
    void set_align(qorex::String* value);
    qorex::Atom get_blockIndent() { return intProperty(text::TextFormatRecord::kBlockIndent, m_record.blockIndent); }
    void set_blockIndent(qorex::Atom value) { setInt(text::TextFormatRecord::kBlockIndent, m_record.blockIndent, value); }
    qorex::Atom get_bold() { return boolProperty(text::TextFormatRecord::kBold, m_record.bold); }
    void set_bold(qorex::Atom value) { setBool(text::TextFormatRecord::kBold, m_record.bold, value); }
    qorex::Atom get_bullet() { return boolProperty(text::TextFormatRecord::kBullet, m_record.bullet); }
    void set_bullet(qorex::Atom value) { setBool(text::TextFormatRecord::kBullet, m_record.bullet, value); }
    qorex::Atom get_color();
    void set_color(qorex::Atom value);
    qorex::String* get_display();
    // TypeError 2007 ("display") for null.
    void set_display(qorex::String* value);
    qorex::String* get_font() { return stringProperty(text::TextFormatRecord::kFont, m_record.font); }
    void set_font(qorex::String* value);
    qorex::Atom get_indent() { return intProperty(text::TextFormatRecord::kIndent, m_record.indent); }
    void set_indent(qorex::Atom value) { setInt(text::TextFormatRecord::kIndent, m_record.indent, value); }
    qorex::Atom get_italic() { return boolProperty(text::TextFormatRecord::kItalic, m_record.italic); }
    void set_italic(qorex::Atom value) { setBool(text::TextFormatRecord::kItalic, m_record.italic, value); }
    qorex::Atom get_kerning() { return boolProperty(text::TextFormatRecord::kKerning, m_record.kerning); }
    void set_kerning(qorex::Atom value) { setBool(text::TextFormatRecord::kKerning, m_record.kerning, value); }
    qorex::Atom get_leading() { return intProperty(text::TextFormatRecord::kLeading, m_record.leading); }
    void set_leading(qorex::Atom value) { setInt(text::TextFormatRecord::kLeading, m_record.leading, value); }
    qorex::Atom get_leftMargin() { return intProperty(text::TextFormatRecord::kLeftMargin, m_record.leftMargin); }
    void set_leftMargin(qorex::Atom value) { setInt(text::TextFormatRecord::kLeftMargin, m_record.leftMargin, value); }
    qorex::Atom get_letterSpacing();
    void set_letterSpacing(qorex::Atom value);
    qorex::Atom get_rightMargin() { return intProperty(text::TextFormatRecord::kRightMargin, m_record.rightMargin); }
    void set_rightMargin(qorex::Atom value) { setInt(text::TextFormatRecord::kRightMargin, m_record.rightMargin, value); }
    qorex::Atom get_size() { return intProperty(text::TextFormatRecord::kSize, m_record.size); }
    void set_size(qorex::Atom value) { setInt(text::TextFormatRecord::kSize, m_record.size, value); }
    qorex::OxmObject* get_tabStops();
    void set_tabStops(qorex::OxmObject* value);
    qorex::String* get_target() { return stringProperty(text::TextFormatRecord::kTarget, m_record.target); }
    void set_target(qorex::String* value) { setString(text::TextFormatRecord::kTarget, m_record.target, value); }
    qorex::Atom get_underline() { return boolProperty(text::TextFormatRecord::kUnderline, m_record.underline); }
    void set_underline(qorex::Atom value) { setBool(text::TextFormatRecord::kUnderline, m_record.underline, value); }
    qorex::String* get_url() { return stringProperty(text::TextFormatRecord::kUrl, m_record.url); }
    void set_url(qorex::String* value) { setString(text::TextFormatRecord::kUrl, m_record.url, value); }

private:
    qorex::Atom intProperty(uint32_t bit, int32_t value);
    qorex::Atom boolProperty(uint32_t bit, uint8_t value);
    qorex::String* stringProperty(uint32_t bit, const std::u16string& value);
    void setInt(uint32_t bit, int32_t& field, qorex::Atom value);
    void setBool(uint32_t bit, uint8_t& field, qorex::Atom value);
    void setString(uint32_t bit, std::u16string& field, qorex::String* value);

    text::TextFormatRecord m_record;
};

class RadazEdadInitOptionsObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    QX_NATIVE_FIELDS;
    bool multiline() const { return m_multiline; }

private:
    bool m_multiline = false;
};

class TextFieldObject final : public InteractiveObject, public text::FieldHolder {
public:
    TextFieldObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~TextFieldObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    uint64_t bytesUsed() const override;

    // The construction steps after the base constructor: 2136 for aborted
    // content or a node of another kind, the node of a script-made field,
    // the HTML flag and the input bit.
    void construct();
    // The field, made on first use (null only without a node).
    text::RichEdit* field();
    text::RichEdit* heldField() const override { return m_field; }
    RichEditView* heldView() override { return m_view.get(); }
    text::GlyphSettings& glyphSettings();

    // ---- Natives ----
    bool get_background() { return getFlag(0x200000); }
    void set_background(bool value) { setFlag(0x200000, value); }
    bool get_border() { return getFlag(0x800); }
    void set_border(bool value) { setFlag(0x800, value); }
    bool get_embedFonts() { return getFlag(0x100); }
    void set_embedFonts(bool value);
    bool get_multiline() { return getFlag(0x20); }
    void set_multiline(bool value) { setFlag(0x20, value); }
    bool get_displayAsPassword() { return getFlag(0x10); }
    void set_displayAsPassword(bool value) { setFlag(0x10, value); }
    bool get_wordWrap() { return getFlag(0x40); }
    void set_wordWrap(bool value);
    bool get_selectable() { return !getFlag(0x1000); }
    void set_selectable(bool value) { setFlag(0x1000, !value); }
    bool get_useRichTextClipboard() { return getFlag(0x100000); }
    void set_useRichTextClipboard(bool value);
    bool get_condenseWhite();
    void set_condenseWhite(bool value);
    int32_t get_maxChars();
    void set_maxChars(int32_t value);
    bool get_mouseWheelEnabled() { return false; }
    void set_mouseWheelEnabled(bool) { }
    qorex::String* get_type();
    void set_type(qorex::String* value);

    qorex::String* get_text();
    void set_text(qorex::String* value) { setTextOrHtml(value, false); }
    qorex::String* get_htmlText();
    void set_htmlText(qorex::String* value) { setTextOrHtml(value, true); }
    int32_t get_length();
    qorex::String* getRawText();
    void replaceText(int32_t beginIndex, int32_t endIndex, qorex::String* newText);
    void replaceSelectedText(qorex::String* value);
    int32_t get_selectionBeginIndex();
    int32_t get_selectionEndIndex();
    qorex::String* get_restrict();
    void set_restrict(qorex::String* value);

    uint32_t get_textColor();
    void set_textColor(uint32_t value);
    uint32_t get_borderColor();
    void set_borderColor(uint32_t value);
    uint32_t get_backgroundColor();
    void set_backgroundColor(uint32_t value);
    qorex::String* get_autoSize();
    void set_autoSize(qorex::String* value);

    qorex::String* get_antiAliasType();
    void set_antiAliasType(qorex::String* value);
    // The TextRenderer settings of this object's script domain (the
    // movie's tables and anti-aliasing override); null without them.
    const coreplayer::text::RenderingSettings* movieRenderingSettings();
    qorex::String* get_gridFitType();
    void set_gridFitType(qorex::String* value);
    double get_thickness() { return glyphSettings().thickness; }
    void set_thickness(double value);
    double get_sharpness() { return glyphSettings().sharpness; }
    void set_sharpness(double value);

    TextFormatObject* get_defaultTextFormat();
    void set_defaultTextFormat(TextFormatObject* format);
    TextFormatObject* getTextFormat(int32_t beginIndex, int32_t endIndex);
    void setTextFormat(TextFormatObject* format, int32_t beginIndex, int32_t endIndex);

    // Geometry, scrolling and selection (TextFieldGeometry.cpp). scrollV is
    // 1-based; distances are pixels.
    int32_t get_scrollV();
    void set_scrollV(int32_t value);
    int32_t get_maxScrollV();
    int32_t get_bottomScrollV();
    double get_scrollH();
    void set_scrollH(double value);
    double get_maxScrollH();
    int32_t get_numLines();
    double get_textWidth();
    double get_textHeight();
    qorex::OxmObject* getCharBoundaries(int32_t charIndex);
    int32_t getCharIndexAtPoint(double x, double y);
    int32_t getCharIndexNearestPoint(double x, double y);
    int32_t getLineIndexAtPoint(double x, double y);
    int32_t getLineIndexOfChar(int32_t charIndex);
    int32_t getFirstCharInParagraph(int32_t charIndex);
    int32_t getParagraphLength(int32_t charIndex);
    int32_t getLineOffset(int32_t lineIndex);
    int32_t getLineLength(int32_t lineIndex);
    qorex::String* getLineText(int32_t lineIndex);
    qorex::OxmObject* getLineMetrics(int32_t lineIndex);
    qorex::OxmObject* getTextRuns(int32_t beginIndex, int32_t endIndex);
    DisplayObject* getImageReference(qorex::String* id);
    // ---- Image services (TextFieldImages.cpp) ----
    // A new object of the named class (1014 when there is none, TypeError
    // 2022 when it is no DisplayObject) added as the field's first child,
    // named 'id' when one is given; its node.
    SObject* createImageFromClass(const std::string& className, const std::optional<std::string>& id);
    // A white box with a white hairline outline, of a size in twips, added
    // as the field's first child; its node.
    SObject* createImagePlaceholder(double widthTwips, double heightTwips);
    // A Loader of 'url' in a new domain below the current one, added as the
    // field's first child and named 'id' when one is given; its node, or
    // null when there is neither running code nor a movie of the field.
    // TypeError 2007 for no url; errors of the load itself are dropped.
    SObject* createImageLoader(const std::optional<std::string>& url, const std::optional<std::string>& id,
        bool checkPolicyFile);
    // Clips 'image' to a white w by h twips box (less 60 twips of height)
    // made as a Shape child of the field; the image's old mask goes first.
    void createImageMask(DisplayObject* image, int32_t widthTwips, int32_t heightTwips);
    // Takes 'image''s mask off it and out of the field.
    void detachImageMask(DisplayObject* image);
    // The object at index 0 of the field node's children; errors (2007,
    // 2024, 2150) are reported as uncaught, not thrown.
    void addImageChild(DisplayObject* child);
    // Removes a child of the field's node (2007, 2025 reported as uncaught).
    void removeImageChild(DisplayObject* child);
    // The child of the field's node with that name, or null.
    DisplayObject* imageChild(const std::string& name);
    // The sheet of the field's script adapter; setting one attaches it
    // (the field imports its HTML again), null detaches.
    StyleSheetObject* get_styleSheet();
    void set_styleSheet(StyleSheetObject* value);
    int32_t get_caretIndex();
    void setSelection(int32_t beginIndex, int32_t endIndex);
    bool get_alwaysShowSelection();
    void set_alwaysShowSelection(bool value);
    // Layout units to pixels and back; both lose the sign.
    double layoutToPixels(int32_t distance);
    int32_t pixelsToLayout(double pixels);

    // The platform's text input of this field (its view's).
    TextInputClient* textInputClient() override;
    // Whether this field's node has the text focus of its display list.
    bool hasTextFocus();

    // The field's flags, style sheet and selection, as the edit menu reads them.
    const TextEditState* textEditState() override;

    // ---- Events ----
    // A plain "change" (bubbling) or "scroll" event at the field.
    void dispatchChange();
    void dispatchScroll();

protected:
    // Unset tabEnabled: true for an input field.
    bool defaultTabEnabled() override;

private:
    bool getFlag(uint32_t bit);
    void setFlag(uint32_t bit, bool value);
    void setTextOrHtml(qorex::String* value, bool html);
    // Marks the node changed so that it is laid out and drawn again.
    void changed();
    void boundsChanged();
    [[noreturn]] void nullArgument(const char* name);
    [[noreturn]] void notAccepted(const char* name);
    void refuseStyleSheet();
    // The range of getTextFormat and setTextFormat; RangeError 2006 when
    // the indexes are outside the text.
    void resolveRange(int32_t& begin, int32_t& end);
    text::TextFormatRecord::ApplyRules applyRules();
    qorex::String* string(const std::u16string& units);
    text::FieldServices* services();

    text::RichEdit* m_field = nullptr;   // traced
    std::unique_ptr<RichEditView> m_view;
    std::unique_ptr<text::GlyphSettings> m_glyphs;
    // Used when the player has no field registry (a player core alone).
    std::unique_ptr<text::FieldServices> m_ownServices;
    TextEditState m_editState;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::RadazEdadInitOptionsObject;
using coreplayer::TextFieldObject;
using coreplayer::TextFormatObject;

class TextFieldClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // False for a null or empty name; else whether the player's root movie
    // embeds a usable font of that name and style.
    bool isFontCompatible(String* fontName, String* fontStyle);
};

class TextRendererClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    ~TextRendererClass() override;

    // TypeError 2007 for a null name, style or colour type; 2005 for an
    // element that is no CSMSettings, before anything is stored.
    void setAdvancedAntiAliasingTable(String* fontName, String* fontStyle, String* colorType, OxmObject* table);
    String* get_antiAliasType();
    void set_antiAliasType(String* value);
    int32_t get_maxLevel() { return settings().maxLevel; }
    void set_maxLevel(int32_t value) { settings().setMaxLevel(value); }
    String* get_displayMode();
    void set_displayMode(String*) { }

    // The rendering settings of the movies of this class's toplevel.
    coreplayer::text::RenderingSettings& settings();

private:
    std::unique_ptr<coreplayer::text::RenderingSettings> m_settings;
};

} // namespace qorex
