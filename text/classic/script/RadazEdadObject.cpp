// The natives of RadazEdad and RadazEdadImpl: the property checks, the
// viewport, focus, drawing and disposal, and the platform editor's events
// dispatched on the RadazEdad.

#include "text/classic/script/RadazEdadNatives.h"
#include "text/classic/script/TextNatives.h"

#include "gc/collector/GC.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "scriptblocks/player/ids/RadazEdadImplIds.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/native/OverlayEditorView.h"
#include "text/classic/native/TextInputVersions.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace coreplayer {

namespace {

// Thrown by live() once dispose() has released the platform editor.
constexpr int32_t kObjectDisposed = 3694;
// Serves as both the character code and the key code of the events onKeyEvent sends.
constexpr uint32_t kEnterKey = 13;

// A function-local static is built on first use, so a host can be registered without depending on
// the order in which globals are set up.
std::mutex& hostsLock()
{
    static std::mutex lock;
    return lock;
}

// One host per core. The pointers are borrowed, since nothing here deletes a host, and both
// functions that touch the map hold hostsLock() while they do.
std::unordered_map<const qorex::OxmCore*, textinput::NativeTextHost*>& hosts()
{
    static std::unordered_map<const qorex::OxmCore*, textinput::NativeTextHost*> map;
    return map;
}

// Keeps null apart from the empty string: null gives nullopt, while "" gives an engaged, empty
// value. Properties such as restrict and locale pass that difference on to the platform. The units
// are copied out, so the result outlives the temporary UTF-16 copy.
std::optional<std::u16string> unitsOf(qorex::String* value)
{
    if (!value)
        return std::nullopt;
    qorex::StringUtf16Copy copy(value);
    return std::u16string(copy.data(), size_t(copy.length()));
}

// The reverse of unitsOf: nullopt comes back to script as null, and an engaged but empty value as
// an empty string.
qorex::String* stringOf(qorex::OxmCore* core, const std::optional<std::u16string>& units)
{
    return units ? core->strings().newStringUTF16(units->data(), int32_t(units->size())) : nullptr;
}

qorex::String* interned(qorex::OxmCore* core, const char* text) { return core->strings().internConstantString(text); }

} // namespace

// Passing null removes the core's entry instead of storing a null, so a later lookup simply finds
// nothing. Setting a second host for the same core replaces the first.
void setNativeTextHost(const qorex::OxmCore* core, textinput::NativeTextHost* host)
{
    std::lock_guard<std::mutex> hold(hostsLock());
    if (host)
        hosts()[core] = host;
    else
        hosts().erase(core);
}

// The lock covers the lookup only. The caller gets a borrowed pointer, or null when the core has
// no host, and the host has to stay alive while that pointer is in use.
textinput::NativeTextHost* nativeTextHost(const qorex::OxmCore* core)
{
    std::lock_guard<std::mutex> hold(hostsLock());
    auto found = hosts().find(core);
    return found == hosts().end() ? nullptr : found->second;
}

// ---- RadazEdadObject ----

RadazEdadObject::~RadazEdadObject()
{
    // The editor may outlive nothing of script: its events stop here.
    if (m_platform)
        m_platform->setCallback(nullptr);
}

// The overlay field is also held by the view inside m_platform, which this trace does not visit.
// Marking it here is what keeps it alive while the view draws from it.
bool RadazEdadObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_impl.get());
    gc->markPointer(m_overlayField);
    return false;
}

// Null after dispose(), so callers test it first unless they already have a stage from stageOf(),
// which implies an impl.
RadazEdadImplObject* RadazEdadObject::impl() const { return static_cast<RadazEdadImplObject*>(m_impl.get()); }

// Finds the stage through the impl's display list, and returns null when there is no impl, no list
// or no stage. A non-null result guarantees that impl() is non-null too; assignFocus,
// onFocusChange and dispose use the impl without another test because of it.
StageObject* RadazEdadObject::stageOf() const
{
    RadazEdadImplObject* i = impl();
    if (!i)
        return nullptr;
    DisplayList* list = i->displayList();
    StageObject* stage = list ? StageObject::ofList(*list) : nullptr;
    // On a stage only as its direct child.
    return stage && i->get_stage() == stage ? stage : nullptr;
}

// Refuses worker cores and players other than the root one with an IllegalOperationError. A core
// that has no player and is not a worker passes.
void RadazEdadObject::checkRootPlayer(qorex::OxmObject* any)
{
    auto* core = static_cast<PlayerOxmCore*>(any->core());
    CorePlayer* player = core->corePlayer();
    if (core->isWorkerCore() || (player && !isRootPlayer(*player)))
        any->toplevel()->throwErrorOfClass(qorex::BuiltinClassId::IllegalOperationError, kNotInThisContext);
}

int32_t RadazEdadObject::contentVersion() const
{
    CorePlayer* player = static_cast<PlayerOxmCore*>(core())->corePlayer();
    return player ? contentVersionOf(*player) : qorex::kDefaultContentVersion;
}

// Gate for the accessors that need the platform: it exists from init() until dispose(), and
// afterwards the call throws instead of returning. The reference must not be kept across a
// dispose().
textinput::RadazEdadPlatform& RadazEdadObject::live()
{
    if (!m_platform)
        toplevel()->throwError(kObjectDisposed);
    return *m_platform;
}

// Turns a script string into its position in a name table. With the table "normal", "bold", the
// value "bold" gives 1; a negative code means the name was not found and raises an ArgumentError
// naming the property. A null string reaches codeOf as a null pointer, so that function decides
// whether null is accepted.
int32_t RadazEdadObject::codeOrThrow(const char* const* names, qorex::String* value, const char* property)
{
    const std::optional<std::u16string> units = unitsOf(value);
    const int32_t code = textinput::RadazEdadCodes::codeOf(names, units ? &*units : nullptr);
    if (code < 0)
        toplevel()->throwArgumentError(qorex::kNotAcceptedValue, interned(core(), property));
    return code;
}

// The tables end with a null, which is how the length is found. A code outside the table yields
// the fallback entry: with two names, code 2 and fallback 0 return the first name. The fallback
// itself is not checked, so it must be a valid index.
qorex::String* RadazEdadObject::nameOf(const char* const* names, int32_t code, int32_t fallback)
{
    int32_t count = 0;
    while (names[count])
        ++count;
    return interned(core(), names[code >= 0 && code < count ? code : fallback]);
}

void RadazEdadObject::init(RadazEdadInitOptionsObject* initOptions)
{
    // When the core has a native half, that half does the set-up and none of the objects below are
    // created here. Without options it is not called at all.
    if (RadazEdadNativeHalf* half = radazEdadNativeHalf(core())) {
        if (initOptions)
            half->init(*this, *initOptions);
        return;
    }
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    qorex::ClassClosure* cls = top->playerClass(qorex::scriptblocks::player::classes::RadazEdadImpl::id);
    // Slot 0 of the argument array is the receiver and is not counted, hence an array of one atom
    // with an argument count of 0.
    qorex::Atom argv[] = {cls->atom()};
    auto* made = qorex::atomPointer<RadazEdadImplObject>(cls->construct(0, argv));
    m_impl = made;
    // Links the impl back to this object; gcTrace on each side marks the other, so the pair lives
    // and dies together. dispose() breaks the link again.
    made->setOwner(this);
    made->set_width(0);
    made->set_height(0);
    m_multiline = initOptions && initOptions->multiline();
    const bool panning = true;
    m_platform = std::make_unique<textinput::RadazEdadPlatform>(this, m_multiline, textinput::radazEdadVisibleByDefault(contentVersion()), panning);
    // Two behaviours depend on the content's version rather than on the player, so they are
    // settled here, before any text or keyboard activity.
    m_platform->controller().setVersions({textinput::maxCharsLimitsDeletions(contentVersion()), textinput::keyboardHideAlwaysReports(contentVersion())});
    m_platform->setLocale(std::u16string(u"en"));
    m_platform->setFontSize(12);
    m_platform->setEditable(true);
    // What the editor shows: a field of its own, kept by this object.
    text::RichEdit* field = text::RichEdit::create(gc(), nullptr, nullptr, text::ECharFormat(), nullptr);
    // m_overlayField is a raw pointer into the collected heap, so the store has to go through the
    // write barrier; a plain assignment could hide the new field from a collection already under
    // way. It is stored before the view, which also refers to it, is made.
    KKgc::GC::writeBarrier(gc(), this, &m_overlayField, field);
    m_platform->setView(std::make_unique<textinput::OverlayEditorView>(field));
    // Matches the setEditable(true) above; set_editable keeps the two in step from then on.
    made->set_needsSoftKeyboard(true);
}

bool RadazEdadObject::get_editable() { return live().editable(); }

// The impl is the object that sits on the stage, so its soft keyboard flag has to follow the
// editor's editable state.
void RadazEdadObject::set_editable(bool value)
{
    live().setEditable(value);
    if (RadazEdadImplObject* i = impl())
        i->set_needsSoftKeyboard(value);
}

qorex::String* RadazEdadObject::get_text() { return stringOf(core(), live().text()); }
// Null is stored as empty text, unlike fontFamily, restrict and locale, where null is passed on as
// "no value".
void RadazEdadObject::set_text(qorex::String* value) { live().setText(unitsOf(value).value_or(std::u16string())); }
qorex::String* RadazEdadObject::get_fontFamily() { return stringOf(core(), live().fontFamily()); }
void RadazEdadObject::set_fontFamily(qorex::String* value) { live().setFontFamily(unitsOf(value)); }
int32_t RadazEdadObject::get_fontSize() { return live().fontSize(); }
void RadazEdadObject::set_fontSize(int32_t value) { live().setFontSize(value); }
// Only the low 24 bits are reported: a stored 0xff336699 reads back as 0x336699. The setter hands
// its value to the platform unmasked.
uint32_t RadazEdadObject::get_color() { return live().color() & 0xffffffu; }
void RadazEdadObject::set_color(uint32_t value) { live().setColor(value); }

namespace {
// Position is meaning here: set_fontWeight compares the code with 1, so "bold" must stay second.
// The closing null marks the end, as no count is passed along with the table.
constexpr const char* kWeights[] = {"normal", "bold", nullptr};
// The editor's font follows the stage's vertical scale.
double verticalStageScale(const DisplayList* list) { return list ? list->stageScale().y : 1.0; }
// As with the weights, "italic" has to stay at index 1 for set_fontPosture.
constexpr const char* kPostures[] = {"normal", "italic", nullptr};
} // namespace

qorex::String* RadazEdadObject::get_fontWeight() { return interned(core(), live().flag(textinput::RadazEdadPlatform::kBoldFlag) ? "bold" : "normal"); }
void RadazEdadObject::set_fontWeight(qorex::String* value)
{
    // Fetched before the value is looked up, so a disposed object reports its disposal even when
    // the string is also unacceptable. The other setters that take a name use the same order.
    textinput::RadazEdadPlatform& p = live();
    p.setBold(codeOrThrow(kWeights, value, "fontWeight") == 1);
}

qorex::String* RadazEdadObject::get_fontPosture() { return interned(core(), live().flag(textinput::RadazEdadPlatform::kItalicFlag) ? "italic" : "normal"); }
void RadazEdadObject::set_fontPosture(qorex::String* value)
{
    textinput::RadazEdadPlatform& p = live();
    p.setItalic(codeOrThrow(kPostures, value, "fontPosture") == 1);
}

bool RadazEdadObject::get_displayAsPassword() { return live().displayAsPassword(); }
void RadazEdadObject::set_displayAsPassword(bool value) { live().setDisplayAsPassword(value); }
int32_t RadazEdadObject::get_maxChars() { return live().maxChars(); }
void RadazEdadObject::set_maxChars(int32_t value) { live().setMaxChars(value); }
qorex::String* RadazEdadObject::get_restrict() { return stringOf(core(), live().restrict()); }
void RadazEdadObject::set_restrict(qorex::String* value) { live().setRestrict(unitsOf(value)); }

using Codes = textinput::RadazEdadCodes;

qorex::String* RadazEdadObject::get_returnKeyLabel() { return nameOf(Codes::kReturnKeyLabels, live().returnKeyLabel(), 0); }
void RadazEdadObject::set_returnKeyLabel(qorex::String* value)
{
    textinput::RadazEdadPlatform& p = live();
    p.setReturnKeyLabel(codeOrThrow(Codes::kReturnKeyLabels, value, "returnKeyLabel"));
}

// An unknown code reads as entry 4 of the alignment table, where the other name getters fall back
// to entry 0.
qorex::String* RadazEdadObject::get_textAlign() { return nameOf(Codes::kTextAligns, live().textAlign(), 4); }
void RadazEdadObject::set_textAlign(qorex::String* value)
{
    textinput::RadazEdadPlatform& p = live();
    p.setTextAlign(codeOrThrow(Codes::kTextAligns, value, "textAlign"));
}

qorex::String* RadazEdadObject::get_softKeyboardType() { return nameOf(Codes::kSoftKeyboardTypes, live().softKeyboardType(), 0); }
void RadazEdadObject::set_softKeyboardType(qorex::String* value)
{
    textinput::RadazEdadPlatform& p = live();
    p.setSoftKeyboardType(codeOrThrow(Codes::kSoftKeyboardTypes, value, "softKeyboardType"));
}

qorex::String* RadazEdadObject::get_autoCapitalize() { return nameOf(Codes::kAutoCapitalize, live().autoCapitalize(), 0); }
void RadazEdadObject::set_autoCapitalize(qorex::String* value)
{
    textinput::RadazEdadPlatform& p = live();
    p.setAutoCapitalize(codeOrThrow(Codes::kAutoCapitalize, value, "autoCapitalize"));
}

bool RadazEdadObject::get_autoCorrect() { return live().flag(textinput::RadazEdadPlatform::kAutoCorrectFlag); }
void RadazEdadObject::set_autoCorrect(bool value) { live().setAutoCorrect(value); }
qorex::String* RadazEdadObject::get_locale() { return stringOf(core(), live().locale()); }
void RadazEdadObject::set_locale(qorex::String* value) { live().setLocale(unitsOf(value)); }
int32_t RadazEdadObject::get_selectionAnchorIndex() { return live().selectionAnchorIndex(); }
int32_t RadazEdadObject::get_selectionActiveIndex() { return live().selectionActiveIndex(); }
bool RadazEdadObject::get_visible() { return live().visible(); }
void RadazEdadObject::set_visible(bool value) { live().setVisible(value); }

// m_viewPort holds left, top, right and bottom, so the size comes from differences: 10, 20, 110,
// 70 reads as x 10, y 20, width 100, height 50. One side still at kEmptyViewPort makes the whole
// result an empty rectangle. There is no live() call, so this getter also answers after dispose().
qorex::OxmObject* RadazEdadObject::get_viewPort()
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    for (double side : m_viewPort)
        if (side == kEmptyViewPort)
            return newScriptRectangle(top, 0, 0, 0, 0);
    return newScriptRectangle(top, m_viewPort[0], m_viewPort[1], m_viewPort[2] - m_viewPort[0], m_viewPort[3] - m_viewPort[1]);
}

// 2007 for null, 2004 for a side that is not finite, 2006 outside
// -8192..8191, 2004 for a negative size; the same rectangle changes nothing.
void RadazEdadObject::set_viewPort(qorex::OxmObject* rect)
{
    if (!rect)
        toplevel()->throwNullArgumentError("rect");
    namespace slots = qorex::scriptblocks::player;
    const double x = slots::RectangleSlots::get_x(rect), y = slots::RectangleSlots::get_y(rect);
    const double w = slots::RectangleSlots::get_width(rect), h = slots::RectangleSlots::get_height(rect);
    textinput::RadazEdadPlatform& p = live();
    // Has to precede the range test: comparisons with NaN are false, so a NaN side would slip
    // through the bounds below.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        toplevel()->throwArgumentError(qorex::kInvalidParameter);
    // The right and bottom edges are checked as well as the origin. With x 8000, a width of 191
    // ends at 8191 and passes, while 192 ends at 8192 and throws.
    if (x < -8192 || x > 8191 || y < -8192 || y > 8191 || x + w > 8191 || y + h > 8191)
        toplevel()->throwArgumentError(qorex::kIndexOutOfBounds);
    if (w < 0 || h < 0)
        toplevel()->throwArgumentError(qorex::kInvalidParameter);
    const double sides[4] = {x, y, x + w, y + h};
    if (std::equal(std::begin(sides), std::end(sides), std::begin(m_viewPort)))
        return;
    // The exact doubles are kept for the getter and the comparison above, while the platform gets
    // whole pixels. Each edge is truncated on its own: x 10.7 with width 20.5 gives edges 10 and
    // 31, so 21 pixels wide.
    std::copy(std::begin(sides), std::end(sides), std::begin(m_viewPort));
    render::SRECT r;
    r.xmin = int32_t(x);
    r.xmax = int32_t(x + w);
    r.ymin = int32_t(y);
    r.ymax = int32_t(y + h);
    StageObject* stage = stageOf();
    DisplayList* list = stage ? stage->displayList() : nullptr;
    p.updateViewPort(r, list ? &list->stageMatrix() : nullptr, DisplayList::antialiasFactorOf(list), verticalStageScale(list));
}

// Sends the platform its own current rectangle again with the stage's present matrix, antialias
// factor and vertical scale, for when the stage has changed but the viewport has not. Off the
// stage the matrix is null and the scale 1. A disposed object is skipped without an error.
void RadazEdadObject::applyViewPort()
{
    if (!m_platform)
        return;
    StageObject* stage = stageOf();
    DisplayList* list = stage ? stage->displayList() : nullptr;
    m_platform->updateViewPort(m_platform->viewPort(), list ? &list->stageMatrix() : nullptr, DisplayList::antialiasFactorOf(list),
        verticalStageScale(list));
}

// Gives null after dispose() rather than throwing as the accessors built on live() do.
StageObject* RadazEdadObject::get_stage() { return m_platform ? stageOf() : nullptr; }

// The platform editor leaves first, while the impl is still a child of the stage. If
// removeFromStage returns true, the stage's soft keyboard rectangle is cleared. The old stage must
// not be null.
void RadazEdadObject::leaveStage(StageObject* old)
{
    if (m_platform && m_platform->removeFromStage(textinput::maxCharsLimitsDeletions(contentVersion())))
        old->setSoftKeyboardRect(newScriptRectangle(static_cast<PlayerToplevel*>(toplevel()), 0, 0, 0, 0));
    if (RadazEdadImplObject* i = impl())
        old->removeChild(i);
}

void RadazEdadObject::enterStage(StageObject* stage, bool hadStage)
{
    RadazEdadImplObject* i = impl();
    if (!i)
        return;
    // Coming from no stage, the link from impl to owner is set again before the impl joins the
    // display list.
    if (!hadStage)
        i->setOwner(this);
    stage->addChild(i);
    if (m_platform) {
        DisplayList* list = stage->displayList();
        // addToStage needs a real matrix, where updateViewPort accepts null, so a stage without a
        // display list gets the identity.
        static const render::MATRIX kIdentity {};
        m_platform->addToStage(nativeTextHost(core()), list ? list->stageMatrix() : kIdentity, DisplayList::antialiasFactorOf(list),
            verticalStageScale(list));
    }
}

// Does nothing for an editor that is not editable or not on a stage, but throws when disposed. The
// stage's focus moves to the impl first, and then the platform editor takes its own.
void RadazEdadObject::assignFocus()
{
    textinput::RadazEdadPlatform& p = live();
    if (!p.editable())
        return;
    StageObject* stage = stageOf();
    if (!stage)
        return;
    stage->_assignFocus(impl(), nullptr);
    p.assignFocus();
}

void RadazEdadObject::selectRange(int32_t anchorIndex, int32_t activeIndex) { live().selectRange(anchorIndex, activeIndex); }

// The bitmap is the viewport's size, or on a stage that size times the
// content scale factor; then the editor draws into it.
void RadazEdadObject::drawViewPortToBitmapData(BitmapDataObject* bitmap)
{
    if (!bitmap)
        toplevel()->throwNullArgumentError("bitmap");
    // Called only for its check, so a disposed object throws before the bitmap's size is judged.
    live();
    const int32_t width = int32_t(m_viewPort[0] == kEmptyViewPort ? 0 : m_viewPort[2] - m_viewPort[0]);
    const int32_t height = int32_t(m_viewPort[1] == kEmptyViewPort ? 0 : m_viewPort[3] - m_viewPort[1]);
    const int32_t bw = bitmap->get_width(), bh = bitmap->get_height();
    bool fits = bw == width && bh == height;
    // At a content scale of 1.5 a 101 by 50 viewport accepts a bitmap of 101 by 50 or of 151 by
    // 75, the scaled sizes being truncated. Off the stage only the unscaled size fits.
    if (StageObject* stage = stageOf(); !fits && stage) {
        const double scale = stage->get_contentsScaleFactor();
        fits = bw == int32_t(width * scale) && bh == int32_t(height * scale);
    }
    if (!fits)
        toplevel()->throwArgumentError(qorex::kInvalidParameter);
    bitmap->checkValid(true);
    BitmapDataImpl* pixels = bitmap->bitmap();
    textinput::RadazEdadPlatform& p = live();
    textinput::OverlayEditorView* view = p.view();
    if (!view || !pixels || !pixels->hasPixels() || !pixels->store() || bw <= 0 || bh <= 0)
        return;
    // The editor laid out over the whole bitmap, its font scaled as the
    // bitmap is (1, or the content scale).
    const double scale = width > 0 ? double(bw) / width : 1;
    // The font follows the bitmap's width: a 150 pixel bitmap for a 100 pixel viewport gives a
    // scale of 1.5, so size 12 is laid out at 18.
    view->update(p, render::SRECT {0, bw, 0, bh}, int32_t(std::lround(p.fontSize() * scale)));
    view->paint(*pixels->store(), 0, 0);
    pixels->invalidate(render::SRECT {0, bw, 0, bh}, true);
}

// As the stage setter with null: the impl's full-screen listeners go
// first (an error of that script method is dropped), then the stage.
void RadazEdadObject::dispose()
{
    // A second dispose() throws here, since the first one released the platform.
    live();
    if (StageObject* old = stageOf()) {
        // Declared outside the try so that it is still there in the handler, where beginCatch()
        // lets the core carry on after the dropped error.
        qorex::ExceptionFrame frame(core());
        try {
            qorex::Atom argv[] = {impl()->atom()};
            qorex::callPropertyByBinding(impl(), qorex::Multiname(core()->namespaces().getPublicNamespace(qorex::kMaxApiVersion),
                core()->strings().internStringLatin1("removeFullScreenListeners")), 0, argv);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
        }
        // Runs while the platform and the impl still exist, because leaveStage needs both to take
        // the editor and the child off the stage.
        leaveStage(old);
    }
    if (RadazEdadImplObject* i = impl())
        i->setOwner(nullptr);
    // The platform goes before the field reference because its view uses that field. Clearing the
    // raw pointer creates no new reference, so no write barrier is needed. m_impl is cleared last,
    // as impl() reads it above.
    m_platform.reset();
    m_overlayField = nullptr;
    m_impl = nullptr;
}

void RadazEdadObject::onDisplayStateChange()
{
    if (!m_platform)
        return;
    // With no host, interaction is left enabled; it is disabled only while the host reports full
    // screen without interaction.
    textinput::NativeTextHost* host = m_platform->controller().stageView();
    m_platform->setDisableInteraction(host && host->fullScreenWithoutInteraction());
}

// ---- Callback ----

void RadazEdadObject::dispatchFocus(const char* type, bool bubbles, bool cancelable, bool* prevented)
{
    // The out pointer is optional: focusIn cannot be cancelled and passes null, while
    // mouseFocusChange needs the answer.
    const bool wasPrevented = dispatchFocusEvent(this, interned(core(), type), bubbles, cancelable, nullptr, false, 0);
    if (prevented)
        *prevented = wasPrevented;
}

void RadazEdadObject::onFocusChange(bool focusIn)
{
    // Only gaining focus is handled; a loss sends no event from here.
    if (!focusIn)
        return;
    // The platform asks, with no script's code running: the stage's own
    // focus, not the script getter (which checks the running code's access).
    StageObject* stage = stageOf();
    const DisplayList* list = stage ? stage->getDisplayList() : nullptr;
    // Focus is assigned only if the stage does not already hold it on this impl, and a stage
    // without a display list counts as not holding it. The area of interest is set first, so it
    // describes the current viewport by the time focus moves. The focusIn event below is sent in
    // either case, even off the stage.
    if (stage && (!list || list->announcedFocus() != impl()->node())) {
        impl()->set_softKeyboardInputAreaOfInterest(get_viewPort());
        stage->_assignFocus(impl(), nullptr);
    }
    dispatchFocus("focusIn", false, false, nullptr);
}

bool RadazEdadObject::onMouseFocusChange()
{
    bool prevented = false;
    dispatchFocus("mouseFocusChange", true, true, &prevented);
    return prevented;
}

void RadazEdadObject::onChange() { dispatchSimpleEvent(this, interned(core(), "change"), false, false); }

// The keyboard rectangle is emptied before the event, so a listener does not read one from an
// earlier activation. The event is cancelable and its dispatch result goes back to the platform.
bool RadazEdadObject::onSoftKeyboardActivating()
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (StageObject* stage = stageOf())
        stage->setSoftKeyboardRect(newScriptRectangle(top, 0, 0, 0, 0));
    return dispatchSoftKeyboardEvent(this, interned(core(), "softKeyboardActivating"), false, true, nullptr, interned(core(), "contentTriggered"));
}

void RadazEdadObject::onSoftKeyboardActivate(const render::SRECT& keyboard)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (StageObject* stage = stageOf()) {
        // Edges become position and size: xmin 0, ymin 300, xmax 320, ymax 480 turn into 0, 300,
        // 320, 180. An empty rectangle is written as four zeros instead of using its edge values.
        // The stage is updated before the event, so listeners see the new area.
        const bool empty = keyboard.isEmpty();
        stage->setSoftKeyboardRect(newScriptRectangle(top, empty ? 0 : keyboard.xmin, empty ? 0 : keyboard.ymin,
            empty ? 0 : keyboard.xmax - keyboard.xmin, empty ? 0 : keyboard.ymax - keyboard.ymin));
    }
    dispatchSoftKeyboardEvent(this, interned(core(), "softKeyboardActivate"), false, false, nullptr, interned(core(), "contentTriggered"));
}

// A null trigger is reported as "contentTriggered"; the rectangle is cleared before listeners run.
void RadazEdadObject::onSoftKeyboardDeactivate(const char* trigger)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (StageObject* stage = stageOf())
        stage->setSoftKeyboardRect(newScriptRectangle(top, 0, 0, 0, 0));
    dispatchSoftKeyboardEvent(this, interned(core(), "softKeyboardDeactivate"), false, false, nullptr,
        interned(core(), trigger ? trigger : "contentTriggered"));
}

bool RadazEdadObject::onKeyEvent(bool down)
{
    KeyboardEventFields fields;
    fields.charCode = kEnterKey;
    fields.keyCode = kEnterKey;
    // Only keyDown is cancelable, hence down is passed again as that argument; the dispatch result
    // is returned to the platform.
    return dispatchKeyboardEvent(this, interned(core(), down ? "keyDown" : "keyUp"), false, down, fields);
}

void RadazEdadObject::onComplete() { dispatchSimpleEvent(this, interned(core(), "complete"), false, false); }

// ---- RadazEdadImplObject ----

bool RadazEdadImplObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // The base class traces the sprite's own references; the owner is added here because this
    // class holds it.
    SpriteObject::gcTrace(gc, cursor);
    gc->markPointer(m_owner.get());
    return false;
}

} // namespace coreplayer
