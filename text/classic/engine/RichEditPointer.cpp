// The pointer on a field: presses place the caret or select words and
// paragraphs, drags select or scroll, taps on links activate them, and a
// drag selection outside the field scrolls it on the player's clock.
//
// This platform has no native text controller of its own; the field stands
// in for one that is present and never edits natively. So a press places
// the caret on release, a drag scrolls the text by lines (or selects in the
// selection interaction mode), and a double or triple press selects.

#include "text/classic/engine/RichEdit.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "text/classic/engine/EDevice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace coreplayer::text {

namespace {

// Least time between two steps of dragAutoScroll, however often it is called.
constexpr int64_t kAutoScrollMs = 100;
// Farthest a release may be from its press, on each axis and in coordinates as they came in, to
// count as a tap: 4 still does, 5 does not.
constexpr int32_t kTapSlop = 4;
// Sideways travel that must be exceeded before the text moves: 5 does nothing, 6 scrolls one step.
constexpr int32_t kTouchScrollSlop = 5;
constexpr int32_t kTouchScrollStep = 16;
constexpr int32_t kMinScrollStep = 16;

// The stand-in controller: present, never editing natively.
constexpr bool kControllerPresent = true;
constexpr bool kControllerEditing = false;

// Lowers the text but not the prefix, so the prefix must be given in lower case: "EVENT:x" matches
// "event:". Text shorter than the prefix does not match.
bool startsWithNoCase(const std::string& s, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

}

// Granularity 0 takes the range as given, 1 widens it to words, 2 to whole paragraphs; other
// values leave the selection alone. The callers pass begin no greater than end.
void RichEdit::applySelection(int32_t granularity, int32_t begin, int32_t end)
{
    if (granularity == 2) {
        begin = std::max(paragraphBegin(begin), 0);
        const int32_t breakAt = paragraphEnd(end);
        EChar c;
        // The paragraph comes with its break.
        end = breakAt < 0 ? m_length : charAt(breakAt, c) && isParagraphBreak(c.code) ? breakAt + 1 : breakAt;
    } else if (granularity == 1) {
        begin = wordStart(begin, false);
        end = wordEnd(end, false);
    } else if (granularity != 0) {
        return;
    }
    // Plain ranges put off the scroll to the caret; words and paragraphs bring it into view at
    // once.
    setSelection(begin, end, granularity == 0, false, true, false);
}

namespace {

// The caret index at a layout point, after a surrogate pair it would split.
int32_t caretAt(RichEdit& f, int32_t x, int32_t y)
{
    int32_t lineIndex = 0, offset = 0;
    f.pointToCharacter(x, y, lineIndex, offset, true, false);
    int32_t d = f.charIndex(lineIndex, offset);
    EChar c;
    // The two ends of the text cannot split a pair, and the tests below keep both neighbours on a
    // stored line before they are read.
    if (d > 0 && d < f.length()) {
        int32_t li = 0, off = 0;
        f.findLineOfChar(d, li, off);
        if (off > 0 && li < f.lineCount() && off < f.line(li).count() && isHighSurrogate(f.line(li).at(off - 1).code)
            && isLowSurrogate(f.line(li).at(off).code))
            ++d;
    }
    return d;
}

}

void RichEdit::selectWordAtPoint(int32_t x, int32_t y)
{
    // A password field is selected whole, which keeps the word boundaries of its text from
    // showing.
    if (flags & kPassword) {
        setSelection(0, m_length, false, false, true, false);
        return;
    }
    const int32_t d = caretAt(*this, x, y);
    setSelection(wordStart(d, false), wordEnd(d, false), false, false, true, false);
}

// The result says whether the field used the pointer. needsRedraw starts out true and is cleared
// on paths that change nothing on screen; an ignored kind returns before any other state is
// touched.
bool RichEdit::handlePointer(int32_t x, int32_t y, FieldPointer kind, int32_t clickCount)
{
    needsRedraw = true;
    if (kind == FieldPointer::Ignored) {
        needsRedraw = false;
        return false;
    }
    // Kept because the tap test on release compares unmapped coordinates, while everything else
    // works on the mapped ones.
    const int32_t rawX = x, rawY = y;
    if (flags & kEmbedFonts) {
        DisplayList* list = m_owner ? m_owner->getDisplayList() : nullptr;
        // Scales the point before the matrix: at a factor of 4, x = 10 goes in as 40. Without an
        // owner or a display list the factor is 1.
        const int32_t factor = list ? list->antialiasFactor() : 1;
        render::SPOINT p {x * factor, y * factor}, out;
        render::MATRIX::transformPoint(pixelMatrix, p, out);
        x = out.x;
        y = out.y;
    }
    // Stored after mapping, since dragAutoScroll later compares them with layoutRect.
    mouseX = x;
    mouseY = y;
    // Lives until the function returns, so the hit tests and line metrics below all run inside it.
    DevicePass pass(*m_device);
    const bool noSelect = flags & kNoSelect;
    std::optional<std::string> target;

    // Touch scrolling: a step of one line per line height moved, else
    // sideways by 16 when the text can scroll that way.
    auto touchScroll = [&] {
        if (!mouseDown)
            return;
        needsRedraw = false;
        // The height of the first line is the distance to exceed for one step. Dragging down
        // scrolls towards the start of the text, dragging up towards its end.
        const int32_t h = lineCount() > 0 ? lineMetrics(0).height : 0;
        int32_t step = 0;
        if (y - dragY > h)
            step = -1;
        else if (dragY - y > h)
            step = 1;
        // The reference point moves only when a step is taken, so small moves add up: at a line
        // height of 20, two moves of 12 scroll one line on the second.
        if (step != 0)
            dragY = y;
        const int32_t before = scrollV;
        scrollV = std::clamp(scrollV + step, 0, maxScrollV());
        // Unchanged means no step or a scroll already at its limit; just then is sideways movement
        // looked at.
        if (scrollV != before) {
            needsRedraw = true;
            if (!noSelect) {
                int32_t lineIndex = 0, offset = 0;
                findLineOfChar(m_selectionEnd, lineIndex, offset);
                // The caret moves by the same number of lines and keeps its offset, cut to the new
                // line's length. Past either end of the text it goes to 0 or m_length.
                const int32_t to = lineIndex + step;
                int32_t p = 0;
                if (to < 0)
                    p = 0;
                else if (to >= lineCount())
                    p = m_length;
                else
                    p = charIndex(to, std::min(offset, line(to).count()));
                setSelection(p, p, true, false, true, false);
            }
        } else if (!(flags & kWordWrap) || (flags & kScrollHSet)) {
            const int32_t beforeH = scrollH;
            if (dragX - x > kTouchScrollSlop) {
                scrollH = std::clamp(scrollH + kTouchScrollStep, 0, maxScrollH());
                dragX = x;
            } else if (x - dragX > kTouchScrollSlop) {
                scrollH = std::clamp(scrollH - kTouchScrollStep, 0, maxScrollH());
                dragX = x;
            }
            if (scrollH != beforeH)
                needsRedraw = true;
        }
        // A move with the button down cancels the caret that waits for the release, so a drag does
        // not also place it.
        deferredCaret = false;
    };

    auto extendDrag = [&](int32_t px, int32_t py) {
        int32_t d = caretAt(*this, px, py);
        // Inside a pair the focus moves away from the anchor.
        if (d > 0 && d < m_length) {
            EChar a, b;
            if (charAt(d - 1, a) && charAt(d, b) && isHighSurrogate(a.code) && isLowSurrogate(b.code))
                d += d >= selectAnchor ? 1 : -1;
        }
        selectFocus = d;
        // The focus may lie before the anchor, so the ends are ordered for this call alone.
        // Widening to words or paragraphs works on these copies and leaves the anchor where the
        // press put it, which lets a drag cross it and come back.
        applySelection(selectGranularity, std::min(selectAnchor, selectFocus), std::max(selectAnchor, selectFocus));
    };

    switch (kind) {
    case FieldPointer::Press: {
        pressTime = m_player ? playerNowMs(*m_player) : 0;
        pressX = x;
        pressY = y;
        pressRawX = rawX;
        pressRawY = rawY;
        dragX = x;
        dragY = y;
        clickInSelection = false;
        // Lets moves act between a press and its release even when no selection drag has begun.
        pressPending = true;
        // In interaction mode 1 the drag starts with the press itself. One already running keeps
        // its anchor.
        if (kControllerPresent && !kControllerEditing && !noSelect && textInteractionMode == 1) {
            if (!dragSelecting) {
                selectGranularity = 0;
                selectAnchor = charIndexAtPoint(pressX, pressY);
                dragSelecting = true;
            }
        } else {
            dragSelecting = false;
        }
        bool used = false;
        if (clickCount == 1) {
            // Looked up here just to report the press as used in a field without selection; the
            // link is activated on release.
            const bool link = linkAtPoint(x, y, target, false).has_value();
            if (noSelect) {
                needsRedraw = false;
                used = link;
            } else {
                const int32_t d = caretAt(*this, x, y);
                const int32_t lo = std::min(m_selectionBegin, m_selectionEnd), hi = std::max(m_selectionBegin, m_selectionEnd);
                // A press inside the selection leaves it standing, and the release collapses it if
                // no drag came. The upper end is exclusive: with 3 to 7 selected, a press at 7
                // counts as outside.
                if (lo < hi && d >= lo && d < hi) {
                    clickInSelection = true;
                    used = false;
                } else if (kControllerPresent && !kControllerEditing) {
                    // The caret waits for the release because this press may still turn into a
                    // scroll.
                    deferredCaret = true;
                    used = true;
                } else {
                    selectGranularity = 0;
                    selectAnchor = selectFocus = d;
                    applySelection(0, d, d);
                    used = true;
                }
            }
        } else if (clickCount == 2) {
            if (!noSelect) {
                // An existing selection survives a double press; otherwise the word under the
                // point is selected and extendDrag will widen by words.
                if (m_selectionBegin != m_selectionEnd)
                    dragSelecting = true;
                else {
                    selectWordAtPoint(x, y);
                    selectGranularity = 1;
                }
                used = true;
            }
        } else if (clickCount >= 3) {
            if (!noSelect) {
                const int32_t a = caretAt(*this, x, y);
                applySelection(2, a, a);
                // A drag by paragraphs starts only if something was selected; in an empty field
                // there is nothing to extend.
                if (m_selectionBegin != m_selectionEnd) {
                    selectAnchor = selectFocus = a;
                    selectGranularity = 2;
                    dragSelecting = true;
                }
                used = true;
            }
        }
        mouseDown = true;
        return used;
    }
    case FieldPointer::Move: {
        // A field without selection still scrolls under the finger, but reports the move as
        // unused.
        if (noSelect) {
            if (!kControllerPresent || kControllerEditing)
                return false;
            touchScroll();
            return false;
        }
        // Plain hovering, with neither a press nor a drag under way, ends here.
        if (!dragSelecting && !pressPending)
            return false;
        if (!kControllerPresent)
            return true;
        if (kControllerEditing || (textInteractionMode == 1 && mouseDown)) {
            if (!dragSelecting) {
                selectGranularity = 0;
                // Taken from the stored press point, so the selection starts where the button went
                // down and not where the first move was reported.
                selectAnchor = caretAt(*this, pressX, pressY);
                dragSelecting = true;
            }
            extendDrag(x, y);
            deferredCaret = false;
            return true;
        }
        touchScroll();
        return true;
    }
    case FieldPointer::Release: {
        bool used = false;
        bool decided = false;
        pressPending = false;
        // The point is already mapped, so the transform is switched off; mapping it twice would
        // miss the link.
        const std::optional<std::string> url = linkAtPoint(x, y, target, false);
        if (url) {
            const bool onImage = imageAtPoint(x, y, false) != nullptr;
            const bool tap = std::abs(rawX - pressRawX) <= kTapSlop && std::abs(rawY - pressRawY) <= kTapSlop;
            // An image's link needs no tap test, so it is activated however far the pointer
            // travelled. After a selection drag the release is then still passed on to the code
            // that finishes the drag.
            if (onImage) {
                activateLink(*url, target);
                if (!dragSelecting) {
                    used = decided = true;
                }
            } else if (tap) {
                activateLink(*url, target);
                used = decided = true;
            }
        }
        // The other half of a press inside the selection: with no drag in between, the selection
        // collapses to a caret at the point.
        if (!decided && clickInSelection && !dragSelecting && m_selectionBegin != m_selectionEnd) {
            const int32_t d = caretAt(*this, x, y);
            setSelection(d, d, false, false, true, false);
            used = decided = true;
        }
        if (!decided && kControllerPresent && !kControllerEditing) {
            if (noSelect || !dragSelecting) {
                // Carries out the caret placement that the press put off, unless a move cancelled
                // it.
                if (deferredCaret) {
                    const int32_t d = caretAt(*this, x, y);
                    selectGranularity = 0;
                    selectAnchor = selectFocus = d;
                    applySelection(0, d, d);
                    deferredCaret = false;
                } else {
                    needsRedraw = false;
                }
            } else if (mouseDown) {
                // Extends once more, so the selection reaches the release point even if no move
                // was reported there.
                extendDrag(x, y);
            }
            mouseDown = false;
            return false;
        }
        if (!decided)
            dragSelecting = false;
        mouseDown = false;
        return used;
    }
    default:
        return false;
    }
}

std::optional<std::string> RichEdit::linkAtPoint(int32_t x, int32_t y, std::optional<std::string>& target, bool transform)
{
    // Cleared first, so a miss, or a link without a target, does not leave an earlier value
    // behind.
    target.reset();
    if (!(flags & kHtml))
        return std::nullopt;
    // For callers holding an unmapped point; it applies the same factor and matrix as
    // handlePointer.
    if (transform && (flags & kEmbedFonts)) {
        DisplayList* list = m_owner ? m_owner->getDisplayList() : nullptr;
        const int32_t factor = list ? list->antialiasFactor() : 1;
        render::SPOINT p {x * factor, y * factor}, out;
        render::MATRIX::transformPoint(pixelMatrix, p, out);
        x = out.x;
        y = out.y;
    }
    if (x < layoutRect.xmin || x > layoutRect.xmax || y < layoutRect.ymin || y > layoutRect.ymax)
        return std::nullopt;
    if (!m_imageTags.empty())
        if (const ImageTag* image = imageAtPoint(x, y, false)) {
            // An image without a URL hides any linked text behind it, while one whose URL is empty
            // lets the search go on to the text.
            if (!image->url)
                return std::nullopt;
            if (!image->url->empty()) {
                target = image->target;
                return image->url;
            }
        }
    int32_t lineIndex = 0, offset = 0;
    pointToCharacter(x, y, lineIndex, offset, false, true);
    // The point may hit no character, for instance past the end of a line, so both indices are
    // checked before the array is read.
    if (lineIndex < 0 || offset < 0 || lineIndex >= lineCount() || offset >= line(lineIndex).count())
        return std::nullopt;
    const ECharFormat& f = charFormatOf(line(lineIndex).at(offset));
    if (f.url.empty())
        return std::nullopt;
    // An empty target stays unset, which activateLink later turns into "_self".
    if (f.target()[0])
        target = std::string(f.target());
    return f.url;
}

const ImageTag* RichEdit::imageAtPoint(int32_t x, int32_t y, bool transform)
{
    if (transform && (flags & kEmbedFonts)) {
        render::SPOINT p {x, y}, out;
        render::MATRIX::transformPoint(pixelMatrix, p, out);
        x = out.x;
        y = out.y;
    }
    for (const ImageTag& image : m_imageTags) {
        // Sizes are in pixels of 20 twips, and the spacing counts on both sides, hence 40. A width
        // of 100 with spacing 5 gives 2000 + 200 = 2200 twips.
        const int32_t w = toLayoutUnits(image.width * 20 + image.hspace * 40, false);
        const int32_t h = toLayoutUnits(image.height * 20 + image.vspace * 40, true);
        const int32_t left = image.align == ImageTag::Align::Right ? layoutRect.xmax - w : layoutRect.xmin;
        // An image's top counts from the start of the text, so the height scrolled away above is
        // taken off.
        const int32_t top = layoutRect.ymin + image.top - heightAboveScroll();
        // The edges themselves do not count as hits, and where images overlap the first in the
        // list wins.
        if (x > left && x < left + w && y > top && y < top + h)
            return &image;
    }
    return nullptr;
}

void RichEdit::activateLink(const std::string& url, const std::optional<std::string>& target)
{
    if (!m_owner)
        return;
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    // These links go to the script without their prefix of 6 characters: "event:play" arrives as
    // "play". With no display object on the script side the same URL is queued as a request like
    // any other.
    if (script && script->hasDisplayObject(*this) && startsWithNoCase(url, "event:")) {
        script->dispatchLink(*this, url.substr(6));
        return;
    }
    if (!m_player)
        return;
    auto request = std::make_unique<URLRequest>(securityOf(*m_player));
    request->url = url;
    request->setTarget(target ? *target : std::string("_self"));
    request->userInitiated = true;
    // The release hands the raw pointer over, so the queue owns the request from here on.
    requestsOf(*m_player).queueURLRequest(request.release());
}

void RichEdit::setTextInteractionMode(int32_t mode)
{
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    if (!script || !script->hasDisplayObject(*this) || mode == textInteractionMode)
        return;
    // Set before the dispatch, so a handler that reads the mode sees the new one.
    textInteractionMode = mode;
    script->dispatchInteractionModeChange(*this);
    dragSelecting = mode == 1;
}

void RichEdit::dragAutoScroll()
{
    if (flags & kNoSelect)
        return;
    // In mode 1 dragSelecting can stay set after the release, so the button has to be tested too.
    if (kControllerPresent && !kControllerEditing && textInteractionMode == 1 && !mouseDown)
        return;
    if (!dragSelecting)
        return;
    // Inside the text area there is nothing to do, since moves handle the drag there. The right
    // and bottom edges already count as outside.
    if (mouseX >= layoutRect.xmin && mouseX < layoutRect.xmax && mouseY >= layoutRect.ymin && mouseY < layoutRect.ymax)
        return;
    const int64_t now = m_player ? playerNowMs(*m_player) : 0;
    if (now - lastAutoScrollTime < kAutoScrollMs)
        return;
    lastAutoScrollTime = now;
    DevicePass pass(*m_device);
    bool attempted = false;
    if (mouseY < layoutRect.ymin) {
        // Scrolls only while the selection end can still move that way as well; at the very start
        // of the text it stops.
        if (m_selectionEnd > 0 && scrollV >= 1) {
            setScrollV(scrollV - 1);
            attempted = true;
        }
    } else if (mouseY >= layoutRect.ymax) {
        if (m_selectionEnd < m_length && scrollV < maxScrollV()) {
            setScrollV(scrollV + 1);
            attempted = true;
        }
    }
    if (!(flags & kWordWrap)) {
        int32_t lineIndex = 0, offset = 0;
        findLineOfChar(m_selectionEnd, lineIndex, offset);
        if (lineIndex < lineCount()) {
            // A quarter of the visible width, but at least 16: a width of 400 gives steps of 100,
            // a width of 40 gives 16.
            const int32_t step = std::max(kMinScrollStep, (layoutRect.xmax - layoutRect.xmin) / 4);
            int32_t end = 0;
            const int32_t start = int32_t(xOfChar(lineIndex, 0, &end, false));
            const int32_t width = end - start;
            if (mouseX >= layoutRect.xmax && offset < line(lineIndex).count()) {
                // Stops one step short of the text's width, so the end of the line is not scrolled
                // out of view; a line narrower than a step goes to 0.
                setScrollH(std::min(scrollH + step, std::max(0, width - step)));
                attempted = true;
            } else if (mouseX < layoutRect.xmin && offset > 0) {
                setScrollH(scrollH - step);
                attempted = true;
            }
        }
    }
    if (!attempted)
        return;
    // The stored point again (already in layout units): kind 4 only stores it.
    needsRedraw = true;
}

} // namespace coreplayer::text
