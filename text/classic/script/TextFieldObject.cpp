// TextField: construction, the flag and content properties, colours,
// auto-size, the glyph settings, the format entry points and the field's
// events. Every native reaches the field, does one thing to it and marks
// the node changed so that it is laid out and drawn again.

#include "text/classic/script/TextNatives.h"
#include "text/classic/script/StyleSheetNatives.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/ScriptNodes.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/loading/script/LoaderNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TextRendererIds.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/fonts/FontCompatibility.h"
#include "text/classic/view/EditTextKind.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"

#include <algorithm>

namespace coreplayer {

using namespace qorex;
using text::RichEdit;
using text::TextFormatRecord;

namespace {

constexpr int32_t kScriptFieldSide = 2000;   // twips: 100 pixels
constexpr const char* kDefaultFace = "Times New Roman";
constexpr int32_t kDefaultSize = -240;   // 12 pixels
constexpr uint32_t kLargeSizesBit = 0x100;

bool isEditTextNode(const SObject* node) { return kinds::isTextField(node->characterType()); }

std::u16string unitsOf(const String* s)
{
    StringUtf16Copy copy(s);
    return std::u16string(copy.data(), size_t(copy.length()));
}

}

TextFieldObject::TextFieldObject(DispatchTable* ivtable, OxmObject* delegate) : InteractiveObject(ivtable, delegate) { }

TextFieldObject::~TextFieldObject() = default;

bool TextFieldObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    InteractiveObject::gcTrace(gc, cursor);
    gc->markPointer(m_field);
    return false;
}

uint64_t TextFieldObject::bytesUsed() const { return InteractiveObject::bytesUsed() + sizeof(RichEdit); }

void TextFieldObject::construct()
{
    CorePlayer* p = corePlayerOf(playerCore());
    if (p && isContentAborted(*p))
        refuseInvalidData(*this);
    if (node()) {
        requireNodeKind(*this, kCharEditText, &isEditTextNode);
    } else {
        text::installEditTextKind();
        createDisplayNode(*this, kCharEditText);
        SCharacter* c = node()->character();
        c->bounds = { 0, kScriptFieldSide, 0, kScriptFieldSide };
        if (RichEdit* f = field()) {
            f->charFormat.setDefaults(kDefaultFace, kDefaultSize, 0, 0xff000000, f->getMovieVersion());
            f->savedCharFormat = f->charFormat;
            f->flags |= RichEdit::kReadOnly;
            f->layoutRect = f->bounds = c->bounds;
            f->boundsChanged = true;
            if (p)
                f->updateDeviceMatrix();
        }
    }
    if (RichEdit* f = field())
        f->flags |= RichEdit::kHtml;
}

text::FieldServices* TextFieldObject::services()
{
    if (!m_ownServices) {
        m_ownServices = std::make_unique<text::FieldServices>();
        m_ownServices->scriptSide = &text::textFieldScriptSide();
    }
    return m_ownServices.get();
}

RichEdit* TextFieldObject::field()
{
    if (m_field)
        return m_field;
    SObject* own = node();
    if (!own || !kinds::isTextField(own->characterType()))
        return nullptr;
    CorePlayer* p = corePlayerOf(playerCore());
    auto* registry = p ? dynamic_cast<text::FieldRegistry*>(textFieldsOf(*p)) : nullptr;
    RichEdit* made = nullptr;
    if (registry) {
        // The player's fields tell their script objects of scrolling.
        if (!registry->services().scriptSide)
            registry->services().scriptSide = &text::textFieldScriptSide();
        made = registry->fieldOf(*own);
        if (!made)
            made = registry->newField(*own);
    } else {
        made = RichEdit::create(gc(), own, services());
        if (made)
            made->syncFromVariable();
    }
    if (!made)
        return nullptr;
    KKgc::GC::writeBarrier(gc(), this, &m_field, made);
    m_view = text::FieldRegistry::makeView(*made);
    return m_field;
}

text::GlyphSettings& TextFieldObject::glyphSettings()
{
    // A field keeps its node's settings (its drawing reads them).
    if (RichEdit* f = field())
        return f->glyphSettings();
    if (!m_glyphs) {
        SObject* own = node();
        auto* definition = own ? dynamic_cast<MovieCharacter*>(own->character()) : nullptr;
        const DataSpan* span = definition ? &definition->csmSettings : nullptr;
        m_glyphs = std::make_unique<text::GlyphSettings>(text::GlyphSettings::create(
            span ? span->data : nullptr, span ? size_t(span->length) : 0, own && own->character() ? own->character()->id : 0));
    }
    return *m_glyphs;
}

void TextFieldObject::changed()
{
    if (SObject* own = node())
        own->modify(SObject::kChanged);
}

void TextFieldObject::boundsChanged()
{
    if (RichEdit* f = field()) {
        f->textBoundsValid = false;
        f->boundsChanged = true;
    }
    changed();
}

void TextFieldObject::nullArgument(const char* name)
{
    toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString(name));
}

void TextFieldObject::notAccepted(const char* name)
{
    toplevel()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString(name));
}

StyleSheetObject* TextFieldObject::get_styleSheet()
{
    RichEdit* f = field();
    auto* impl = f ? dynamic_cast<ScriptStyleSheetImpl*>(f->getStyleSheet()) : nullptr;
    return impl ? impl->sheet() : nullptr;
}

void TextFieldObject::set_styleSheet(StyleSheetObject* value)
{
    RichEdit* f = field();
    if (!f)
        return;
    if (!value) {
        f->setStyleSheet(nullptr);
    } else {
        auto* impl = dynamic_cast<ScriptStyleSheetImpl*>(f->getStyleSheet());
        if (impl)
            impl->setSheet(value);
        else
            impl = ScriptStyleSheetImpl::create(gc(), value);
        f->setStyleSheet(impl);
    }
    changed();
}

void TextFieldObject::refuseStyleSheet()
{
    if (RichEdit* f = field(); f && f->hasStyleSheet)
        toplevel()->throwIllegalOperationError(kFieldHasStyleSheet);
}

String* TextFieldObject::string(const std::u16string& units)
{
    return core()->strings().newStringUTF16(units.data(), int32_t(units.size()));
}

bool TextFieldObject::getFlag(uint32_t bit)
{
    RichEdit* f = field();
    return f && (f->flags & bit);
}

void TextFieldObject::setFlag(uint32_t bit, bool value)
{
    RichEdit* f = field();
    if (!f || bool(f->flags & bit) == value)
        return;
    f->flags = value ? f->flags | bit : f->flags & ~bit;
    changed();
}

void TextFieldObject::set_wordWrap(bool value)
{
    if (getFlag(RichEdit::kWordWrap) != value) {
        setFlag(RichEdit::kWordWrap, value);
        boundsChanged();
    }
}

void TextFieldObject::set_embedFonts(bool value)
{
    setFlag(RichEdit::kEmbedFonts, value);
    RichEdit* f = field();
    if (!f)
        return;
    if (value) {
        if (text::versions::embedFontsChangesBounds(f->getMovieVersion()))
            boundsChanged();
        return;
    }
    if (SObject* own = node(); own && !(own->flags() & SObject::kDetached)) {
        f->updateDeviceMatrix();
        boundsChanged();
    }
}

void TextFieldObject::set_useRichTextClipboard(bool value)
{
    if (RichEdit* f = field())
        f->flags = value ? f->flags | RichEdit::kRichClipboard : f->flags & ~uint32_t(RichEdit::kRichClipboard);
}

bool TextFieldObject::get_condenseWhite()
{
    RichEdit* f = field();
    return f && f->condenseWhite;
}

void TextFieldObject::set_condenseWhite(bool value)
{
    if (RichEdit* f = field())
        f->condenseWhite = value;
}

int32_t TextFieldObject::get_maxChars()
{
    RichEdit* f = field();
    return f ? f->maxChars : 0;
}

void TextFieldObject::set_maxChars(int32_t value)
{
    if (RichEdit* f = field())
        f->maxChars = value;
}

String* TextFieldObject::get_type()
{
    return core()->strings().internConstantString(getFlag(RichEdit::kReadOnly) ? "dynamic" : "input");
}

void TextFieldObject::set_type(String* value)
{
    if (!value)
        nullArgument("type");
    const std::u16string name = unitsOf(value);
    if (name != u"input" && name != u"dynamic")
        notAccepted("type");
    RichEdit* f = field();
    if (!f)
        return;
    const bool dynamic = name == u"dynamic";
    // The focused field that becomes (or stops being) an input field brings
    // the on-screen keyboard up (or takes it down); a password field leaves
    // it as it is.
    if (SObject* own = node(); own && f->isNotPassword()) {
        DisplayList* list = own->getDisplayList();
        StageViewPort* view = list ? list->view() : nullptr;
        if (view && list->textFocus() == own && view->isKeyboardActive() == dynamic)
            view->setKeyboardActive(!dynamic);
    }
    f->flags = dynamic ? f->flags | RichEdit::kReadOnly : f->flags & ~uint32_t(RichEdit::kReadOnly);
    changed();
}

String* TextFieldObject::get_text()
{
    RichEdit* f = field();
    return string(f ? f->getTextRange16(0, f->length(), u"\r") : std::u16string());
}

String* TextFieldObject::getRawText()
{
    RichEdit* f = field();
    return string(f ? f->getTextRange16(0, f->length(), nullptr) : std::u16string());
}

String* TextFieldObject::get_htmlText()
{
    RichEdit* f = field();
    if (!f)
        return core()->strings().emptyString();
    const std::string html = f->getHtmlText();
    if (text::versions::usesUnicodeText(f->getMovieVersion()))
        return core()->strings().newStringUTF8(html.data(), int32_t(html.size()));
    return core()->strings().newStringLatin1(html.data(), int32_t(html.size()));
}

int32_t TextFieldObject::get_length()
{
    RichEdit* f = field();
    return f ? f->length() : 0;
}

void TextFieldObject::setTextOrHtml(String* value, bool html)
{
    if (!value)
        nullArgument("text");
    RichEdit* f = field();
    if (!f)
        return;
    StringUtf8Copy utf8(value);
    if (f->importHtml(std::string(utf8.data(), size_t(utf8.length())), html))
        boundsChanged();
    f->writeVariable();
}

void TextFieldObject::replaceText(int32_t beginIndex, int32_t endIndex, String* newText)
{
    if (!newText)
        nullArgument("text");
    refuseStyleSheet();
    RichEdit* f = field();
    if (!f || endIndex < beginIndex || beginIndex < 0 || endIndex < 0)
        return;
    const int32_t begin = f->selectionBegin(), end = f->selectionEnd();
    f->setSelection(beginIndex, endIndex, true, false);
    // The insertion formats are those of the first replaced character (text
    // appended at the end keeps the insertion formats it has).
    const int32_t start = std::min(f->selectionBegin(), f->selectionEnd());
    int32_t lineIndex = 0, offset = 0;
    f->findLineOfChar(start, lineIndex, offset);
    if (start < f->length() && lineIndex < f->lineCount() && offset < f->line(lineIndex).count()) {
        const text::EChar& c = f->line(lineIndex).at(offset);
        f->charFormat = *f->charFormatAt(c.charFormatIndex);
        f->paraFormat = *f->paraFormatAt(c.paraFormatIndex);
    }
    const std::u16string units = unitsOf(newText);
    f->insertText(units.data(), int32_t(units.size()), false, true);
    f->setSelection(std::min(begin, end), std::max(begin, end), true, false);
    boundsChanged();
}

void TextFieldObject::replaceSelectedText(String* value)
{
    if (!value)
        nullArgument("text");
    refuseStyleSheet();
    RichEdit* f = field();
    if (!f)
        return;
    const std::u16string units = unitsOf(value);
    SObject* own = node();
    DisplayList* list = own ? own->getDisplayList() : nullptr;
    const bool focused = list && list->textFocus() == own;
    if (!text::versions::unfocusedTextKeepsSelection(f->getMovieVersion()) || focused) {
        f->insertText(units.data(), int32_t(units.size()), false, false);
        boundsChanged();
        return;
    }
    const int32_t begin = f->selectionBegin(), end = f->selectionEnd();
    const int32_t lastBegin = f->lastSelectionBegin, lastEnd = f->lastSelectionEnd;
    f->setSelection(lastBegin, lastEnd, false, false);
    f->insertText(units.data(), int32_t(units.size()), false, false);
    f->setSelection(lastBegin, lastEnd, false, false);
    f->setSelection(std::min(begin, end), std::max(begin, end), false, false);
    f->lastSelectionBegin = lastBegin;
    f->lastSelectionEnd = lastEnd;
    boundsChanged();
}

String* TextFieldObject::get_restrict()
{
    RichEdit* f = field();
    return f && f->hasRestrict ? string(f->restrictPattern) : nullptr;
}

void TextFieldObject::set_restrict(String* value)
{
    RichEdit* f = field();
    if (!f)
        return;
    // Null removes the restriction; a string is compiled by the field.
    if (!value) {
        f->hasRestrict = false;
        f->restrictPattern.clear();
        return;
    }
    const std::u16string pattern = unitsOf(value);
    f->setRestrict(&pattern);
}

uint32_t TextFieldObject::get_textColor()
{
    RichEdit* f = field();
    return f ? f->charFormat.color & 0xffffff : 0;
}

void TextFieldObject::set_textColor(uint32_t value)
{
    if (RichEdit* f = field()) {
        f->setTextColor(value | 0xff000000u);
        changed();
    }
}

uint32_t TextFieldObject::get_borderColor()
{
    RichEdit* f = field();
    return f ? f->borderColor & 0xffffff : 0;
}

void TextFieldObject::set_borderColor(uint32_t value)
{
    if (RichEdit* f = field()) {
        f->borderColor = value | 0xff000000u;
        changed();
    }
}

uint32_t TextFieldObject::get_backgroundColor()
{
    RichEdit* f = field();
    return f ? f->backgroundColor & 0xffffff : 0;
}

void TextFieldObject::set_backgroundColor(uint32_t value)
{
    if (RichEdit* f = field()) {
        f->backgroundColor = value | 0xff000000u;
        changed();
    }
}

String* TextFieldObject::get_autoSize()
{
    RichEdit* f = field();
    const RichEdit::AutoSize mode = f ? f->autoSize : RichEdit::AutoSize::None;
    return core()->strings().internConstantString(mode == RichEdit::AutoSize::Left ? "left"
            : mode == RichEdit::AutoSize::Center                                    ? "center"
            : mode == RichEdit::AutoSize::Right                                     ? "right"
                                                                                   : "none");
}

void TextFieldObject::set_autoSize(String* value)
{
    if (!value)
        nullArgument("autoSize");
    const std::u16string name = unitsOf(value);
    RichEdit::AutoSize mode;
    if (name == u"none")
        mode = RichEdit::AutoSize::None;
    else if (name == u"left")
        mode = RichEdit::AutoSize::Left;
    else if (name == u"center")
        mode = RichEdit::AutoSize::Center;
    else if (name == u"right")
        mode = RichEdit::AutoSize::Right;
    else
        notAccepted("autoSize");
    RichEdit* f = field();
    if (!f || f->autoSize == mode)
        return;
    f->setAutoSize(mode);
    boundsChanged();
    f->calcTextBounds();
}

const text::RenderingSettings* TextFieldObject::movieRenderingSettings()
{
    if (auto* top = static_cast<PlayerToplevel*>(toplevel()))
        if (auto* renderer = static_cast<TextRendererClass*>(top->playerClass(scriptblocks::player::classes::TextRenderer::id)))
            return &renderer->settings();
    return nullptr;
}

String* TextFieldObject::get_antiAliasType()
{
    const text::RenderingSettings* movie = movieRenderingSettings();
    const int32_t override = movie ? movie->antiAliasOverride : text::GlyphSettings::kNoOverride;
    RichEdit* f = field();
    const int32_t mode = glyphSettings().effectiveAntiAliasType(override, f ? f->getMovieVersion() : 0);
    return core()->strings().internConstantString(mode == text::GlyphSettings::kAdvanced ? "advanced" : "normal");
}

void TextFieldObject::set_antiAliasType(String* value)
{
    if (!value)
        nullArgument("antiAliasType");
    glyphSettings().antiAliasType = unitsOf(value) == u"advanced" ? text::GlyphSettings::kAdvanced : text::GlyphSettings::kNormal;
    changed();
    if (RichEdit* f = field())
        f->reflow(0, 0);
}

String* TextFieldObject::get_gridFitType()
{
    const int32_t mode = glyphSettings().effectiveGridFitType();
    return core()->strings().internConstantString(mode == text::GlyphSettings::kGridSubpixel ? "subpixel"
            : mode == text::GlyphSettings::kGridPixel                                        ? "pixel"
                                                                                             : "none");
}

void TextFieldObject::set_gridFitType(String* value)
{
    if (!value)
        nullArgument("gridFitType");
    const std::u16string name = unitsOf(value);
    glyphSettings().gridFitType = name == u"pixel" ? text::GlyphSettings::kGridPixel
        : name == u"subpixel"                      ? text::GlyphSettings::kGridSubpixel
                                                   : text::GlyphSettings::kGridNone;
    changed();
    if (RichEdit* f = field())
        f->reflow(0, 0);
}

void TextFieldObject::set_thickness(double value)
{
    glyphSettings().setThickness(value);
    changed();
}

void TextFieldObject::set_sharpness(double value)
{
    glyphSettings().setSharpness(value);
    changed();
}

TextFormatRecord::ApplyRules TextFieldObject::applyRules()
{
    TextFormatRecord::ApplyRules rules;
    rules.largeSizes = core()->currentCompatibilityFlags().has(kLargeSizesBit);
    return rules;
}

TextFormatObject* TextFieldObject::get_defaultTextFormat()
{
    TextFormatObject* format = TextFormatObject::create(toplevel());
    if (RichEdit* f = field())
        format->record().fillFromDefaults(*f);
    return format;
}

void TextFieldObject::set_defaultTextFormat(TextFormatObject* format)
{
    if (!format)
        nullArgument("format");
    refuseStyleSheet();
    if (RichEdit* f = field()) {
        format->record().applyToDefaults(*f, applyRules());
        changed();
    }
}

void TextFieldObject::resolveRange(int32_t& begin, int32_t& end)
{
    const int32_t length = get_length();
    if (begin < -1 || begin >= length || (end != -1 && (end < 1 || end > length)))
        toplevel()->throwRangeError(kIndexOutOfBounds);
    if (begin == -1 && end == -1) {
        begin = 0;
        end = length;
    } else if (end == -1) {
        end = begin + 1;
    } else if (begin == -1) {
        begin = 0;
    }
}

TextFormatObject* TextFieldObject::getTextFormat(int32_t beginIndex, int32_t endIndex)
{
    RichEdit* f = field();
    // An empty field: only getTextFormat() answers, with nothing set.
    if (!(beginIndex == -1 && endIndex == -1))
        resolveRange(beginIndex, endIndex);
    TextFormatObject* format = TextFormatObject::create(toplevel());
    if (f && f->length() > 0) {
        if (beginIndex == -1) {
            beginIndex = 0;
            endIndex = f->length();
        }
        format->record().fillFromRange(*f, beginIndex, endIndex);
    }
    return format;
}

void TextFieldObject::setTextFormat(TextFormatObject* format, int32_t beginIndex, int32_t endIndex)
{
    if (!format)
        nullArgument("format");
    refuseStyleSheet();
    if (!(beginIndex == -1 && endIndex == -1) || get_length() > 0)
        resolveRange(beginIndex, endIndex);
    RichEdit* f = field();
    if (!f || f->length() == 0)
        return;
    format->record().applyToRange(*f, beginIndex, endIndex, applyRules());
    boundsChanged();
    if (f->scrollV > 0 && f->maxScrollV() < f->scrollV)
        f->setScrollV(f->maxScrollV());
}

// Both events run under a pseudo-frame of their own, which a sampler shows
// (labels are interned only while one is attached).
void TextFieldObject::dispatchChange()
{
    CallStackEntry frame(core(), core()->sampler() ? core()->strings().internConstantString("[textChangeEvent]") : nullptr);
    InteractiveObject::dispatchChange("change");
}

void TextFieldObject::dispatchScroll()
{
    CallStackEntry frame(core(), core()->sampler() ? core()->strings().internConstantString("[textScrollEvent]") : nullptr);
    dispatchSimpleEvent(this, core()->strings().internConstantString("scroll"), false, false);
}

const TextEditState* TextFieldObject::textEditState()
{
    RichEdit* f = field();
    if (!f)
        return nullptr;
    m_editState.flags = f->flags;
    m_editState.hasStyleSheet = f->hasStyleSheet;
    m_editState.selectionStart = f->selectionBegin();
    m_editState.selectionEnd = f->selectionEnd();
    return &m_editState;
}

bool TextFieldObject::defaultTabEnabled()
{
    RichEdit* f = field();
    return f && !f->isReadOnly();
}


namespace text {

namespace {

// What a player's fields ask of their script objects.
class TextFieldScriptSide final : public FieldScriptSide {
public:
    static TextFieldObject* objectOf(const RichEdit& field)
    {
        SObject* node = field.owner();
        return node ? dynamic_cast<TextFieldObject*>(node->displayObject()) : nullptr;
    }
    bool hasDisplayObject(const RichEdit& field) const override { return objectOf(field) != nullptr; }
    const text::RenderingSettings* renderingSettings(const RichEdit& field) const override
    {
        TextFieldObject* object = objectOf(field);
        return object ? object->movieRenderingSettings() : nullptr;
    }
    bool dispatchTextInput(RichEdit& field, const std::string& utf8) override
    {
        TextFieldObject* object = objectOf(field);
        if (!object)
            return false;
        auto& strings = object->core()->strings();
        return dispatchTextEvent(object, strings.internConstantString("textInput"), true, true,
            strings.newStringUTF8(utf8.data(), int32_t(utf8.size())));
    }
    void dispatchLink(RichEdit& field, const std::string& utf8) override
    {
        if (TextFieldObject* object = objectOf(field)) {
            auto& strings = object->core()->strings();
            dispatchTextEvent(object, strings.internConstantString("link"), true, false,
                strings.newStringUTF8(utf8.data(), int32_t(utf8.size())));
        }
    }
    void dispatchInteractionModeChange(RichEdit& field) override
    {
        if (TextFieldObject* object = objectOf(field))
            dispatchSimpleEvent(object, object->core()->strings().internConstantString("textInteractionModeChange"), true, false);
    }
    void dispatchChange(RichEdit& field) override
    {
        if (TextFieldObject* object = objectOf(field))
            object->dispatchChange();
    }
    bool willTriggerScroll(const RichEdit& field) const override
    {
        TextFieldObject* object = objectOf(field);
        return object && object->willTrigger(object->core()->strings().internConstantString("scroll"));
    }
    void dispatchScroll(RichEdit& field) override
    {
        if (TextFieldObject* object = objectOf(field))
            object->dispatchScroll();
    }
    std::optional<ImageObject> loadImage(RichEdit& field, size_t index) override
    {
        TextFieldObject* object = objectOf(field);
        const ImageTag image = field.imageTags()[index];
        if (!object || image.src.empty())
            return std::nullopt;
        // Content of the application and runtime sandboxes loads every
        // source as a file; a class that cannot be made is tried as one.
        bool media = image.isMedia || inApplicationOrRuntimeSandbox(object);
        if (!media) {
            ExceptionFrame frame(object->core());
            try {
                SObject* node = object->createImageFromClass(image.src, image.id);
                DisplayObject* made = node ? DisplayObject::ofNode(node) : nullptr;
                if (!made)
                    return std::nullopt;
                ImageObject result { node->name(), false, 0, 0 };
                if (image.width && image.height) {
                    made->set_width(image.width);
                    made->set_height(image.height);
                } else {
                    result.width = int32_t(made->get_width());
                    result.height = int32_t(made->get_height());
                }
                return result;
            } catch (const qorex::ScriptException&) {
                frame.beginCatch();
                media = true;
            }
        }
        ExceptionFrame frame(object->core());
        try {
            SObject* node = object->createImageLoader(image.src, image.id, image.checkPolicyFile);
            return node ? std::optional<ImageObject>(ImageObject { node->name(), true, 0, 0 }) : std::nullopt;
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            return std::nullopt;
        }
    }
    void maskImage(RichEdit& field, size_t index, int32_t w, int32_t h) override
    {
        if (DisplayObject* image = imageOf(field, index))
            objectOf(field)->createImageMask(image, w, h);
    }
    void moveImage(RichEdit& field, size_t index, double x, double y) override
    {
        DisplayObject* image = imageOf(field, index);
        if (!image)
            return;
        image->set_x(x);
        image->set_y(y);
    }
    void removeImage(RichEdit& field, size_t index) override
    {
        if (DisplayObject* image = imageOf(field, index)) {
            objectOf(field)->detachImageMask(image);
            objectOf(field)->removeImageChild(image);
        }
    }

private:
    static bool inApplicationOrRuntimeSandbox(TextFieldObject* object)
    {
        ScriptMovie* movie = static_cast<PlayerToplevel*>(object->toplevel())->movie();
        CorePlayer* player = corePlayerOf(object->core());
        SecurityContext* context = movie && player ? securityOf(*player).securityContexts().contextForMovieURL(movie->url(), movie->version()) : nullptr;
        const SandboxType type = context ? context->getSandboxType() : SandboxType::Remote;
        return type == SandboxType::Application || type == SandboxType::Runtime;
    }
    static DisplayObject* imageOf(RichEdit& field, size_t index)
    {
        TextFieldObject* object = objectOf(field);
        const std::optional<std::string>& id = field.imageTags()[index].id;
        return object && id ? object->imageChild(*id) : nullptr;
    }
};

}

FieldScriptSide& textFieldScriptSide()
{
    // Holds no state: one serves every player.
    static TextFieldScriptSide side;
    return side;
}

namespace {

// A field's image loader reports its content's size to the field it sits in.
class TextFieldLoaderObserver final : public LoaderContentObserver {
public:
    void contentShown(LoaderObject& loader, int32_t width, int32_t height) override
    {
        SObject* node = loader.node();
        SObject* parent = node ? node->parent() : nullptr;
        auto* object = parent ? dynamic_cast<TextFieldObject*>(parent->displayObject()) : nullptr;
        RichEdit* field = object ? object->field() : nullptr;
        if (!field)
            return;
        const std::string name = node->name();
        bool given = false;
        for (const ImageTag& image : field->imageTags())
            if (image.isMedia && image.id == name)
                given = image.width && image.height;
        int32_t scaleX = 100, scaleY = 100;
        if (field->imageLoaded(name, width, height, &scaleX, &scaleY) && given) {
            loader.set_scaleX(scaleX / 100.0);
            loader.set_scaleY(scaleY / 100.0);
        }
    }
};

}

LoaderContentObserver& textFieldLoaderObserver()
{
    static TextFieldLoaderObserver observer;
    return observer;
}

} // namespace text

} // namespace coreplayer

namespace qorex {

bool TextFieldClass::isFontCompatible(String* fontName, String* fontStyle)
{
    if (!fontName || fontName->length() == 0)
        return false;
    StringUtf8Copy name(fontName);
    const std::u16string style = fontStyle ? coreplayer::unitsOf(fontStyle) : std::u16string();
    coreplayer::CorePlayer* player = coreplayer::corePlayerOf(core());
    return coreplayer::text::embedsCompatibleFont(coreplayer::text::rootMovieOf(player),
        std::string(name.data(), size_t(name.length())), coreplayer::text::fontStyleByte(style));
}

} // namespace qorex
