// TextField's questions about its laid-out text (lines, characters,
// metrics, runs), its scroll positions, its selection, and the text input
// of the platform (typed strings and the input method's composition),
// which always acts on the field that has the text focus.

#include "text/classic/script/TextNatives.h"

#include "base/Saturating.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerClassInstances.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TextLineMetricsIds.h"
#include "scriptblocks/player/ids/TextRunIds.h"
#include "text/classic/engine/RichEdit.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/ArrayOf.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace coreplayer {

using namespace qorex;
using text::RichEdit;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

// Answers script's questions by asking the field's RichEdit and converting its layout units, 20 to
// a pixel, into pixels. Without a RichEdit the simple queries give a neutral value such as 0, -1
// or null, while getLineOffset, getLineLength, getLineText and getLineMetrics raise a range error.
// The pixel measurements call updateDeviceMatrix before they convert, since layoutToPixels scales
// by the field's matrix. Selection queries read the live selection while the field has the text
// focus and the remembered one otherwise.
constexpr int32_t kBoxesShiftedByScrollUpTo = 12;

}

// ---- Units ----

double TextFieldObject::layoutToPixels(int32_t distance)
{
    RichEdit* f = field();
    if (!f)
        return 0;
    f->syncFromVariable();
    double x = distance, y = 0;
    // With embedded fonts, or a matrix that cannot be inverted, the distance is used unscaled.
    if (!(f->flags & RichEdit::kEmbedFonts) && f->layoutMatrixInvertible) {
        const render::MATRIX& m = f->pixelMatrix;
        // Maps the vector (distance, 0) and takes its length, so rotation does not change the
        // result. With a = 0.6 and b = 0.8, a distance of 200 becomes (120, 160), length 200,
        // which is 10 pixels. The length is never negative, so the sign of the distance is lost.
        x = render::MATRIX::getA(m) * distance;
        y = render::MATRIX::getB(m) * distance;
    }
    const float length = float(std::hypot(x, y));
    return double(base::saturatingToInt32(length)) / 20.0;
}

int32_t TextFieldObject::pixelsToLayout(double pixels)
{
    RichEdit* f = field();
    if (!f)
        return 0;
    f->syncFromVariable();
    return f->pixelsToLayout(pixels);
}

// ---- Scrolling ----

int32_t TextFieldObject::get_scrollV()
{
    RichEdit* f = field();
    // The engine counts lines from 0 and script from 1, hence the + 1 here and the - 1 in the
    // setter.
    return f ? f->scrollV + 1 : 1;
}

void TextFieldObject::set_scrollV(int32_t value)
{
    if (RichEdit* f = field()) {
        f->setScrollV(std::max(value, 1) - 1);
        changed();
    }
}

int32_t TextFieldObject::get_maxScrollV()
{
    RichEdit* f = field();
    return f ? f->maxScrollV() + 1 : 1;
}

int32_t TextFieldObject::get_bottomScrollV()
{
    RichEdit* f = field();
    return f ? f->scrollV + f->visibleLineCount() : 1;
}

double TextFieldObject::get_scrollH()
{
    RichEdit* f = field();
    if (!f)
        return 0;
    f->updateDeviceMatrix();
    return layoutToPixels(f->scrollH);
}

void TextFieldObject::set_scrollH(double value)
{
    RichEdit* f = field();
    if (!f)
        return;
    f->flags |= RichEdit::kScrollHSet;
    // The matrix is brought up to date before pixelsToLayout, so that the pixels are converted at
    // the current scale.
    f->updateDeviceMatrix();
    f->setScrollH(pixelsToLayout(value));
    changed();
}

double TextFieldObject::get_maxScrollH()
{
    RichEdit* f = field();
    if (!f)
        return 0;
    f->updateDeviceMatrix();
    return layoutToPixels(f->maxScrollH());
}

int32_t TextFieldObject::get_numLines()
{
    RichEdit* f = field();
    return f ? f->lineCount() : 0;
}

double TextFieldObject::get_textWidth()
{
    RichEdit* f = field();
    if (!f)
        return 0;
    f->updateDeviceMatrix();
    return layoutToPixels(f->textWidth());
}

double TextFieldObject::get_textHeight()
{
    RichEdit* f = field();
    if (!f)
        return 0;
    f->updateDeviceMatrix();
    return layoutToPixels(f->textHeight());
}

// ---- Characters and lines ----

OxmObject* TextFieldObject::getCharBoundaries(int32_t charIndex)
{
    RichEdit* f = field();
    if (!f)
        return nullptr;
    f->updateDeviceMatrix();
    render::SRECT box;
    // The engine answers false when it has no box for the index, and script then gets null, not an
    // error.
    if (!f->getCharBoundaries(charIndex, box, false))
        return nullptr;
    // Script wants position and size, not two corners: xmin 40 and xmax 240 give x 2 and width 10.
    return newScriptRectangle(playerToplevel(), box.xmin / 20.0, box.ymin / 20.0, (box.xmax - box.xmin) / 20.0,
        (box.ymax - box.ymin) / 20.0);
}

int32_t TextFieldObject::getCharIndexAtPoint(double x, double y)
{
    RichEdit* f = field();
    if (!f)
        return -1;
    f->updateDeviceMatrix();
    // The point goes to the engine as script gave it, with no factor of 20 applied here. The same
    // holds for the next two queries.
    return f->getCharIndexAtPoint(x, y);
}

int32_t TextFieldObject::getCharIndexNearestPoint(double x, double y)
{
    RichEdit* f = field();
    if (!f)
        return -1;
    f->updateDeviceMatrix();
    return f->getCharIndexNearestPoint(x, y);
}

int32_t TextFieldObject::getLineIndexAtPoint(double x, double y)
{
    RichEdit* f = field();
    if (!f)
        return -1;
    f->updateDeviceMatrix();
    return f->getLineIndexAtPoint(x, y);
}

int32_t TextFieldObject::getLineIndexOfChar(int32_t charIndex)
{
    RichEdit* f = field();
    return f ? f->lineIndexOfChar(charIndex) : -1;
}

int32_t TextFieldObject::getFirstCharInParagraph(int32_t charIndex)
{
    RichEdit* f = field();
    return f ? f->paragraphBegin(charIndex) : -1;
}

int32_t TextFieldObject::getParagraphLength(int32_t charIndex)
{
    RichEdit* f = field();
    return f ? f->paragraphLength(charIndex) : -1;
}

int32_t TextFieldObject::getLineOffset(int32_t lineIndex)
{
    RichEdit* f = field();
    // The null test comes first so that lineCount is not called without a field, and the call
    // below relies on the throw not returning. With 3 lines the valid indexes are 0 to 2.
    if (!f || lineIndex < 0 || lineIndex >= f->lineCount())
        toplevel()->throwRangeError(kIndexOutOfBounds);
    return f->lineOffset(lineIndex);
}

int32_t TextFieldObject::getLineLength(int32_t lineIndex)
{
    RichEdit* f = field();
    if (!f || lineIndex < 0 || lineIndex >= f->lineCount())
        toplevel()->throwRangeError(kIndexOutOfBounds);
    return f->getLineLength(lineIndex);
}

String* TextFieldObject::getLineText(int32_t lineIndex)
{
    RichEdit* f = field();
    std::u16string units;
    // The range check is left to the engine here: a false answer becomes the range error.
    if (!f || !f->getLineText(lineIndex, units))
        toplevel()->throwRangeError(kIndexOutOfBounds);
    return string(units);
}

OxmObject* TextFieldObject::getLineMetrics(int32_t lineIndex)
{
    RichEdit* f = field();
    RichEdit::TextLineMetrics m;
    // The index is checked before getLineMetrics is asked, and m is read only after that call has
    // succeeded.
    if (!f || lineIndex < 0 || lineIndex >= f->lineCount() || !f->getLineMetrics(lineIndex, m))
        toplevel()->throwRangeError(kIndexOutOfBounds);
    PlayerToplevel* top = playerToplevel();
    ClassClosure* cls = top->playerClass(classes::TextLineMetrics::id);
    // Slot 0 is the receiver and the six numbers follow in slots 1 to 6, so the order of the
    // values is the order of the constructor's arguments.
    Atom argv[7] = {cls->atom()};
    const double values[6] = {m.x, m.width, m.height, m.ascent, m.descent, m.leading};
    for (int i = 0; i < 6; ++i)
        argv[i + 1] = core()->doubleToAtom(values[i]);
    return atomPointer<OxmObject>(cls->construct(6, argv));
}

OxmObject* TextFieldObject::getTextRuns(int32_t beginIndex, int32_t endIndex)
{
    RichEdit* f = field();
    const int32_t length = f ? f->length() : 0;
    // Each end is limited on one side only. In a text of 5 characters, -3 to 100 becomes 0 to 5,
    // while 10 to 20 becomes 10 to 5 and raises the error. Equal ends pass.
    endIndex = std::min(endIndex, length);
    beginIndex = std::max(beginIndex, 0);
    if (endIndex < beginIndex)
        toplevel()->throwArgumentError(kIncorrectType, core()->strings().internStringLatin1("0"),
            core()->strings().internStringLatin1("TextField"));
    PlayerToplevel* top = playerToplevel();
    // Comes after the range check, so a reversed range raises the error even without a field.
    if (!f)
        return top->newArray(nullptr, 0);
    return newArrayOf(*top, f->getTextRuns(beginIndex, endIndex), [&](const RichEdit::Run& run) {
        // A new format is made for each run, so script can change one without touching another
        // run's format.
        TextFormatObject* format = TextFormatObject::create(toplevel());
        format->record().fillFromRange(*f, run.begin, run.end);
        return constructPlayerClass(*top, classes::TextRun::id, {core()->intToAtom(run.begin), core()->intToAtom(run.end), format->atom()})->atom();
    });
}

DisplayObject* TextFieldObject::getImageReference(String* id)
{
    if (!id)
        nullArgument("name");
    StringUtf8Copy name(id);
    const std::string wanted(name.data(), size_t(name.length()));
    SObject* own = node();
    // Looks at direct children only and stops at the first whose name matches exactly, case
    // included. Without a node the loop does not start and the answer is null.
    for (SObject* child = own ? own->firstChild() : nullptr; child; child = child->nextSibling())
        if (child->name() == wanted)
            return dynamic_cast<DisplayObject*>(child->displayObject());
    return nullptr;
}

// ---- Selection ----

bool TextFieldObject::hasTextFocus()
{
    SObject* own = node();
    DisplayList* list = own ? own->getDisplayList() : nullptr;
    // A field that is not on a display list cannot have the focus.
    return list && list->textFocus() == own;
}

int32_t TextFieldObject::get_selectionBeginIndex()
{
    RichEdit* f = field();
    if (!f)
        return 0;
    // The selection's end may lie before its beginning, so the smaller index is taken here and the
    // larger in get_selectionEndIndex. A selection made from 8 back to 3 reads as 3 to 8.
    return hasTextFocus() ? std::min(f->selectionBegin(), f->selectionEnd()) : std::min(f->lastSelectionBegin, f->lastSelectionEnd);
}

int32_t TextFieldObject::get_selectionEndIndex()
{
    RichEdit* f = field();
    if (!f)
        return 0;
    return hasTextFocus() ? std::max(f->selectionBegin(), f->selectionEnd()) : std::max(f->lastSelectionBegin, f->lastSelectionEnd);
}

int32_t TextFieldObject::get_caretIndex()
{
    RichEdit* f = field();
    if (!f)
        return 0;
    // The end is returned unsorted, since the caret sits there: for a selection from 8 back to 3
    // it is 3, not 8.
    return hasTextFocus() ? f->selectionEnd() : f->lastSelectionEnd;
}

void TextFieldObject::setSelection(int32_t beginIndex, int32_t endIndex)
{
    RichEdit* f = field();
    if (!f)
        return;
    f->selectFromScript(beginIndex, endIndex, hasTextFocus() || f->alwaysShowSelection);
    changed();
}

// m_view is used only after field() has answered non-null.
TextInputClient* TextFieldObject::textInputClient() { return field() ? m_view->textInput() : nullptr; }

bool TextFieldObject::get_alwaysShowSelection()
{
    RichEdit* f = field();
    return f && f->alwaysShowSelection;
}

void TextFieldObject::set_alwaysShowSelection(bool value)
{
    RichEdit* f = field();
    if (!f || f->alwaysShowSelection == value)
        return;
    // With the text focus the selection is live either way, so only the flag changes.
    if (!hasTextFocus()) {
        if (value) {
            f->restoreSelection();
        } else {
            f->rememberSelection();
            // The remembered indexes are kept aside while the live selection is collapsed to 0,
            // and put back afterwards. If setSelection overwrote them, the selection getters would
            // answer 0 for a field without focus.
            const int32_t lastBegin = f->lastSelectionBegin, lastEnd = f->lastSelectionEnd;
            f->setSelection(0, 0, true, false, false, false);
            f->lastSelectionBegin = lastBegin;
            f->lastSelectionEnd = lastEnd;
        }
        changed();
    }
    // Set last, so the calls above still run with the old value of the flag.
    f->alwaysShowSelection = value;
}

} // namespace coreplayer
