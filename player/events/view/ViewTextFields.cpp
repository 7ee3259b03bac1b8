// Text fields under the View's pointer and keys. A press on an edit-text
// node that no button covers there gives it the text focus (a press
// elsewhere takes the focus from a field) and hands the field the press; the moves and the release that
// follow go to that field while it keeps the focus. Every move also
// reaches the fields with a style sheet, for the style of the link under
// the pointer. Keys reach the focused field from keyPress. A per-tick
// listener, made with the first field press, runs the focused field's
// drag scrolling on the player's clock.

#include "player/core/player/PlayerFacts.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/events/pointer/PointerInput.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewFieldTicker.h"
#include "player/events/view/ViewInputHost.h"

namespace coreplayer {

namespace {

constexpr int32_t kEditText = 9;

// The field's rectangle on the display list's device (sub-samples).
render::SRECT deviceBoundsOf(SObject& node, DisplayList& list)
{
    render::MATRIX g;
    render::MATRIX::setIdentity(g, node.matrix().isFloat());
    for (SObject* n = &node; n && n != list.root(); n = n->parent()) {
        render::MATRIX own = n == &node ? n->matrix() : n->contentMatrix();
        render::MATRIX::concat(g, own, g);
    }
    render::MATRIX stage = list.stageMatrix();
    render::MATRIX::concat(g, stage, g);
    return node.getBounds(g);
}

// The topmost visible edit-text node whose bounds hold the point (device
// sub-samples): the pointer's hit test takes only buttons and clips, so
// fields are looked for here. The walk goes in drawing order, so reaching
// 'button' (the button under the pointer, or null) drops a field found
// before it: that field lies below the button.
void findField(SObject* node, DisplayList& list, const render::SPOINT& point, SObject* button, SObject*& found)
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (!(child->flags() & SObject::kVisible))
            continue;
        if (child == button)
            found = nullptr;
        if (child->characterType() == kEditText) {
            const render::SRECT r = deviceBoundsOf(*child, list);
            if (!r.isEmpty() && point.x >= r.xmin && point.x < r.xmax && point.y >= r.ymin && point.y < r.ymax)
                found = child;
        }
        findField(child, list, point, button, found);
    }
}

// Every visible edit-text node below 'node' whose field has a style sheet.
void hoverLinks(SObject* node, TextFields& fields, int32_t x, int32_t y)
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (!(child->flags() & SObject::kVisible))
            continue;
        if (child->characterType() == kEditText)
            if (RichEditView* field = fields.richEditOf(*child); field && field->hasStyleSheet())
                field->updateLinkHover(x, y);
        hoverLinks(child, fields, x, y);
    }
}

}

RichEditView* View::focusedField() const
{
    SObject* node = m_displayList ? m_displayList->textFocus() : nullptr;
    TextFields* fields = m_player && node ? displayTreeOf(*m_player).textFields : nullptr;
    return fields ? fields->richEditOf(*node) : nullptr;
}

bool View::fieldPointer(FieldPointer kind, int32_t x, int32_t y, int clickCount)
{
    if (!m_player || !m_displayList || !displayTreeOf(*m_player).textFields)
        return false;
    // The walk for link hovers is skipped until some field has had a sheet.
    TextFields& fields = *displayTreeOf(*m_player).textFields;
    if (kind == FieldPointer::Move && fields.mayHaveStyleSheets())
        if (SObject* root = m_displayList->root())
            hoverLinks(root, fields, x, y);
    if (kind == FieldPointer::Press) {
        m_pointerOnField = false;
        SObject* hit = nullptr;
        const int32_t factor = m_displayList->antialiasFactor();
        if (SObject* root = m_displayList->root())
            findField(root, *m_displayList, render::SPOINT {x * factor, y * factor}, m_displayList->pointerButton().trackedNode(),
                hit);
        if (hit) {
            m_displayList->trackFocus(hit, true, DisplayList::kFocusByPointer);
        } else {
            if (m_displayList->textFocus())
                m_displayList->trackFocus(nullptr, true, DisplayList::kFocusByPointer);
            return false;
        }
        RichEditView* field = m_displayList->textFocus() == hit ? focusedField() : nullptr;
        if (!field)
            return false;
        m_pointerOnField = true;
        // A press count of the player's (-1) is counted here: presses on
        // the same field within the double-click time.
        if (clickCount < 0) {
            const int64_t now = playerNowMs(*m_player);
            const bool again = hit == m_lastFieldPress && now - m_lastFieldPressMs <= PointerInput::kDoubleClickMs;
            m_fieldPressCount = again ? m_fieldPressCount + 1 : 1;
            m_lastFieldPressMs = now;
            clickCount = m_fieldPressCount;
        }
        m_lastFieldPress = hit;
        if (!m_fieldTicker) {
            m_fieldTicker = std::make_unique<FieldTicker>(*this);
            coreplayer::addEventListener(*m_player, m_fieldTicker.get());
        }
        return field->handlePointer(x, y, FieldPointer::Press, clickCount);
    }
    if (!m_pointerOnField)
        return false;
    RichEditView* field = focusedField();
    if (!field) {
        m_pointerOnField = false;
        return false;
    }
    if (kind == FieldPointer::Release)
        m_pointerOnField = false;
    return field->handlePointer(x, y, kind, clickCount);
}

void View::tickFields()
{
    if (RichEditView* field = focusedField())
        field->dragAutoScroll();
}

} // namespace coreplayer
