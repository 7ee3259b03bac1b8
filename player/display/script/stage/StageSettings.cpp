// The Stage's presentation settings: frame rate, quality, scale mode and
// alignment, stage size, background colour and the display list's flags.

#include "player/core/player/CorePlayer.h"
#include "player/display/list/DisplayEventLists.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/QualityName.h"
#include "player/display/list/VersionRules.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewResize.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/raster/primitives/FixedPoint.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cmath>
#include <string>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr double kMinFrameRate = 0.01;
constexpr double kMaxFrameRate = 1000;

// The numbers are the values kept in the layout flags under kScaleModeBits, so the getter and the
// setter convert straight between a name and those bits. The null name ends the table.
const EnumName kScaleModes[] = {{"showAll", 0}, {"noBorder", 1}, {"exactFit", 2}, {"noScale", 3}, {nullptr, 0}};

// Alignment letters in the order the getter writes them.
struct AlignLetter {
    char letter;
    uint32_t bit;
};
// The order here fixes the getter's text whatever order script wrote: after set_align("rt") the
// getter answers "TR".
constexpr AlignLetter kAlignLetters[] = {
    {'T', DisplayList::kAlignTop}, {'B', DisplayList::kAlignBottom}, {'L', DisplayList::kAlignLeft}, {'R', DisplayList::kAlignRight}};
// Alignment shares one flags word with the scale mode. This mask lets set_align replace the four
// edges and leave the other bits as they were.
constexpr uint32_t kAlignBits = DisplayList::kAlignLeft | DisplayList::kAlignRight | DisplayList::kAlignTop | DisplayList::kAlignBottom;

}

// Puts a changed quality, scale mode or alignment into effect by running the display list's resize
// handling again, as if the view had changed size. Without a list there is nothing to lay out.
void StageObject::relayout()
{
    if (m_displayList)
        handleViewResize(*m_displayList, 2);
}

// ---- Frame rate ----

double StageObject::get_frameRate()
{
    // The rate lives on the root movie, not on the Stage, so a Stage without a player reads 0.
    // Unlike the setter, this getter makes no permission check.
    CorePlayer* player = corePlayer();
    return player ? player->rootMovie().frameRate : 0;
}

void StageObject::set_frameRate(double value)
{
    requireOwnerPermissions();
    // 0 and -5 both become 0.01, which keeps the frame interval finite and positive; 5000 becomes
    // 1000. A positive rate below the minimum, such as 0.001, is kept as given.
    if (value <= 0)
        value = kMinFrameRate;
    else if (value >= kMaxFrameRate)
        value = kMaxFrameRate;
    CorePlayer* player = corePlayer();
    if (!player)
        return;
    // Stored before the restart, because the timer takes its new period from this value.
    player->rootMovie().frameRate = value;
    // The frame timer's period follows the interval of the new rate.
    player->restartPlayTimer();
}

// ---- Quality ----

String* StageObject::get_quality()
{
    requireOwnerPermissions();
    CorePlayer* player = corePlayer();
    // A missing player and a player whose settings have no name both leave a null here and read as
    // "HIGH".
    const char* name = player ? qualityName(*player) : nullptr;
    return intern(name ? name : "HIGH");
}

void StageObject::set_quality(String* value)
{
    requireOwnerPermissions();
    if (!value)
        top()->throwNullArgumentError("quality");
    StringUtf8Copy text(value);
    const std::optional<uint8_t> settings = qualitySettingsOfName(text.data());
    // An unknown name is ignored without an error, and no layout runs for it. Only null is
    // reported, above.
    if (!settings)
        return;
    if (CorePlayer* player = corePlayer())
        applyQualitySettings(*player, *settings);
    relayout();
}

// ---- Scale mode and alignment ----

String* StageObject::get_scaleMode()
{
    requireOwnerPermissions();
    const uint32_t flags = m_displayList ? m_displayList->layoutFlags() : 0;
    return top()->enumIntToString(kScaleModes, "scaleMode", int32_t(flags & DisplayList::kScaleModeBits));
}

void StageObject::set_scaleMode(String* value)
{
    requireOwnerPermissions();
    // The name is converted before the list is looked at, so a bad name is handled the same way on
    // a Stage that has no list.
    const uint32_t mode = uint32_t(top()->enumStringToInt(kScaleModes, "scaleMode", value));
    if (!m_displayList)
        return;
    const uint32_t flags = m_displayList->layoutFlags();
    // Setting the mode already in force stops here and costs no new layout.
    if ((flags & DisplayList::kScaleModeBits) == mode)
        return;
    // The old mode's bits are cleared before the new ones go in. Without that, going from noBorder
    // (1) to exactFit (2) would leave 3, which is noScale.
    m_displayList->setLayoutFlags((flags & ~uint32_t(DisplayList::kScaleModeBits)) | mode);
    relayout();
}

String* StageObject::get_align()
{
    requireOwnerPermissions();
    const uint32_t flags = m_displayList ? m_displayList->layoutFlags() : 0;
    std::string text;
    for (const AlignLetter& a : kAlignLetters) {
        // Each set bit adds its letter, so a Stage with no alignment bits, or without a list,
        // answers an empty string.
        if (flags & a.bit)
            text += a.letter;
    }
    // Made from the letters, not interned as a constant over a local buffer.
    return core()->strings().internString(core()->strings().newStringLatin1(text.data(), int32_t(text.size())));
}

void StageObject::set_align(String* value)
{
    requireOwnerPermissions();
    if (!value)
        top()->throwNullArgumentError("align");
    uint32_t bits = 0;
    for (int32_t i = 0; i < value->length(); ++i) {
        uint32_t unit = value->codeUnitAt(i);
        // Folds lower case to upper: 't' (0x74) becomes 'T' (0x54). Other units from 0x61 up are
        // shifted as well, but only the lower-case forms of the four letters can land on a letter
        // of the table.
        if (unit >= 0x61)
            unit -= 0x20;
        for (const AlignLetter& a : kAlignLetters) {
            // Letters are collected as bits, so order and repeats do not matter and unknown
            // characters are skipped: "TTx" means top alone.
            if (unit == uint32_t(a.letter))
                bits |= a.bit;
        }
    }
    if (!m_displayList)
        return;
    const uint32_t flags = m_displayList->layoutFlags();
    // The comparison covers the edge bits alone. An empty string gives bits 0 and so clears a
    // former alignment.
    if ((flags & kAlignBits) == bits)
        return;
    m_displayList->setLayoutFlags((flags & ~kAlignBits) | bits);
    relayout();
}

// ---- Stage size ----

namespace {

// The view's rectangle in stage pixels: device pixels over the effective
// scale, rounded half to even; the width or the height of it.
int32_t viewExtent(DisplayList& list, bool width)
{
    StageViewPort* view = list.view();
    if (!view)
        return 0;
    render::SRECT r;
    // In full screen, or at a content scale of exactly 1, the client rectangle is used as it is;
    // any other scale starts from the unscaled one.
    if (view->isFullScreen() || list.contentScale() == 1.0f)
        view->getClientRect(r);
    else
        view->getUnscaledClientRect(r);
    if (r.isEmpty())
        return 0;
    const double scale = list.scaleFactors().values[ScaleFactors::kEffective];
    // Each edge is rounded by itself and the results are subtracted. With edges 1 and 6 at scale
    // 2, 0.5 rounds to 0 and 3 stays 3, so the extent is 3, although 5 / 2 alone would round to 2.
    auto px = [scale](int32_t v) { return render::roundToInt(v / scale); };
    return width ? px(r.xmax) - px(r.xmin) : px(r.ymax) - px(r.ymin);
}

}

// The list's script stage size once content may set it, else the view's.
int32_t StageObject::stageExtent(bool width)
{
    requireOwnerPermissions();
    if (!m_displayList)
        return 0;
    CorePlayer* player = corePlayer();
    const int32_t stored = width ? m_displayList->stageWidth() : m_displayList->stageHeight();
    // A stored size of 0 counts as not set and falls through to the view. Width and height are
    // tested separately, so one can come from the list while the other comes from the view.
    if (player && versions::stageSizeFromDisplayList(player->contentVersion()) && stored != 0)
        return stored;
    return viewExtent(*m_displayList, width);
}

int32_t StageObject::get_stageWidth() { return stageExtent(true); }

int32_t StageObject::get_stageHeight() { return stageExtent(false); }

void StageObject::set_stageWidth(int32_t value)
{
    requireOwnerPermissions();
    // Zero, negative values and any change during full screen are dropped without an error. The
    // other dimension is passed at its current value, and the last argument tells which one script
    // assigned: 0 for the width, 1 for the height.
    if (value > 0 && !(m_displayList && m_displayList->view() && m_displayList->view()->isFullScreen()))
        setStageSize(value, get_stageHeight(), 0);
}

void StageObject::set_stageHeight(int32_t value)
{
    requireOwnerPermissions();
    if (value > 0 && !(m_displayList && m_displayList->view() && m_displayList->view()->isFullScreen()))
        setStageSize(get_stageWidth(), value, 1);
}

void StageObject::setStageSize(int32_t, int32_t, int32_t)
{
    requireOwnerPermissions();
    // This platform's player has no set-stage-size hook: only the list's
    // own recomputation runs.
    if (m_displayList)
        m_displayList->updateStageSize();
}

// ---- Colour and flags ----

uint32_t StageObject::get_color() { return m_displayList ? m_displayList->backgroundColour() : DisplayList::kNoBackground; }

void StageObject::set_color(uint32_t color)
{
    requireOwnerPermissions();
    // The alpha byte is forced to opaque whatever script passes: 0x00336699 goes to the list as
    // 0xff336699.
    if (m_displayList)
        m_displayList->setBackgroundColor(color | 0xff000000u, -1);
}

bool StageObject::get_stageFocusRect()
{
    requireOwnerPermissions();
    return m_displayList && m_displayList->showsFocusRect();
}

void StageObject::set_stageFocusRect(bool on)
{
    requireOwnerPermissions();
    if (m_displayList)
        m_displayList->setShowFocusRect(on);
}

bool StageObject::get_showDefaultContextMenu()
{
    requireOwnerPermissions();
    // The flag belongs to the Stage object itself, so it reads back what was set even without a
    // display list.
    return m_showDefaultContextMenu;
}

// The device has no context menu to tell: the flag is kept only.
void StageObject::set_showDefaultContextMenu(bool value)
{
    requireOwnerPermissions();
    m_showDefaultContextMenu = value;
}

double StageObject::get_contentsScaleFactor()
{
    return m_displayList ? m_displayList->scaleFactors().get(ScaleFactors::kContents) : 1.0;
}

double StageObject::get_browserZoomFactor()
{
    return m_displayList ? m_displayList->scaleFactors().get(ScaleFactors::kBrowserZoom) : 1.0;
}

String* StageObject::get_colorCorrectionSupport() { return intern("notSupported"); }

bool StageObject::get_mouseLock()
{
    requireOwnerPermissions();
    // The list holds its view under a more general type, and the mouse lock is asked of a View.
    // Any other kind of view, or none, reads as not locked.
    View* view = m_displayList ? dynamic_cast<View*>(m_displayList->view()) : nullptr;
    return view && view->isMouseLocked();
}

void StageObject::set_mouseLock(bool)
{
    requireOwnerPermissions();
    // The argument is unnamed because it makes no difference: assigning false raises the same
    // error as assigning true.
    top()->throwError(kMouseLockUnavailable);
}

bool StageObject::get_wmodeGPU() { return m_support && m_support->wmodeGPU(); }

// The next render pass sends "render" to the objects registered for it.
void StageObject::invalidate()
{
    // The code context running now is handed over with the request, so it has to be read here,
    // while the calling script is still active.
    PlayerCodeContext* running = top()->currentCodeContext();
    if (DisplayEventLists* lists = m_displayList ? m_displayList->eventLists() : nullptr)
        lists->noteInvalidation(running);
}

} // namespace coreplayer
