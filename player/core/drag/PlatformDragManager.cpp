#include "player/core/drag/PlatformDragManager.h"

#include "player/core/reftables/ReferenceTablePair.h"
#include "vm/core/objects/OxmObject.h"

#include <initializer_list>
#include <utility>

namespace coreplayer {

PlatformDragManager::PlatformDragManager(KKgc::GC* gc, CoreSource core)
    : m_root(gc, &m_held, sizeof m_held)
    , m_core(std::move(core))
{
    clearDrag();
}

PlatformDragManager::~PlatformDragManager() { clearDrag(); }

void PlatformDragManager::clearDrag()
{
    if (auto* clipboard = dynamic_cast<DragClipboard*>(m_held.data[0]))
        clipboard->dragReleased();
    reset();
    clearDrop();
    // A player in teardown has let go of its VM core already.
    if (ReferenceTablePair* tables = m_core ? ReferenceTablePair::of(m_core()) : nullptr)
        tables->clear(1);
}

void PlatformDragManager::beginDrag(qorex::OxmObject* initiator, qorex::OxmObject* clipboard, int32_t allowedActions)
{
    m_held.initiator = initiator;
    m_held.data[0] = clipboard;
    m_allowedActions = allowedActions & (kCopy | kMove | kLink);
    m_dropAction = 0;
    m_dropActionSet = false;
    m_dragging = true;
}

int32_t PlatformDragManager::getDropAction() const
{
    if (m_dropActionSet)
        return m_dropAction;
    for (int32_t action : {kCopy, kMove, kLink}) {
        if (m_allowedActions & action)
            return action;
    }
    return kNone;
}

void PlatformDragManager::setDropAction(int32_t action)
{
    m_dropAction = action & m_allowedActions;
    m_dropActionSet = true;
}

void PlatformDragManager::acceptDragDrop(qorex::OxmObject* target)
{
    if (!m_dragging)
        return;
    if (target != m_held.dropTarget) {
        m_dropAction = 0;
        m_dropActionSet = false;
    }
    m_held.dropTarget = target;
}

bool PlatformDragManager::isDragging() const { return m_held.data[0] || m_held.data[2]; }

void PlatformDragManager::reset()
{
    m_held.initiator = nullptr;
    m_held.data[0] = m_held.data[1] = nullptr;
}

void PlatformDragManager::clearDrop()
{
    m_held.data[2] = nullptr;
    m_held.dropTarget = nullptr;
    m_allowedActions = 0;
    m_dropAction = 0;
    m_dropActionSet = false;
    m_dragging = false;
}

} // namespace coreplayer
