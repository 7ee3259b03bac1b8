#pragma once
// The player's drag manager behind NativeDragManager: the initiator, drop
// target and the data of a running drag, the allowed actions and the drop
// action the content chose. This platform starts no drags: doDrag does
// nothing, so isDragging stays false and acceptDragDrop never takes a
// target. A platform that drags overrides doDrag and holds the drag with
// beginDrag. CorePlayer::dragManager makes the manager on first use, from
// the player's platform object factory when that gives one.
//
// clearDrag lets go of the drag: the clipboard it held becomes dead (every
// later data access on it raises the life-time error), the drag state is
// cleared and reference table 1 of the player's VM core is emptied. The
// constructor and the destructor run it.

#include "gc/roots/GCRoot.h"

#include <cstdint>
#include <functional>

namespace KKgc {
class GC;
}

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class PlayerOxmCore;

// A drag's clipboard as the manager sees it.
class DragClipboard {
public:
    // The manager let go of the drag holding it.
    virtual void dragReleased() = 0;

protected:
    ~DragClipboard() = default;
};

class PlatformDragManager {
public:
    // Action bits.
    enum Action : int32_t { kNone = 0, kCopy = 1, kMove = 2, kLink = 4 };

    // What the manager asks of its player: the VM core whose reference
    // tables a drag's end empties (null once the player let go of it).
    // Empty: a manager of no player.
    using CoreSource = std::function<PlayerOxmCore*()>;

    PlatformDragManager(KKgc::GC* gc, CoreSource core);
    virtual ~PlatformDragManager();
    PlatformDragManager(const PlatformDragManager&) = delete;
    PlatformDragManager& operator=(const PlatformDragManager&) = delete;

    virtual bool isSupported() const { return true; }
    // The chosen action once the content set one (0 when none of the allowed
    // ones), else the first allowed of copy, move and link, else kNone.
    virtual int32_t getDropAction() const;
    // Keeps the action's bit if it is allowed, else 0; either way chosen.
    virtual void setDropAction(int32_t action);
    // Only while a drag runs; another target resets the chosen action.
    virtual void acceptDragDrop(qorex::OxmObject* target);
    // While a drag's clipboard or drop data is held.
    virtual bool isDragging() const;
    // Starts no drag on this platform.
    virtual void doDrag(qorex::OxmObject* initiator, qorex::OxmObject* clipboard, qorex::OxmObject* image, qorex::OxmObject* offset,
                        qorex::OxmObject* options)
    {
    }
    // The initiator; the caller checks its access to it.
    virtual qorex::OxmObject* getDragInitiator() const { return m_held.initiator; }

    // The NativeDragManager class object, registered once.
    void setDragClass(qorex::OxmObject* cls)
    {
        if (!m_held.dragClass)
            m_held.dragClass = cls;
    }
    qorex::OxmObject* dragClass() const { return m_held.dragClass; }
    qorex::OxmObject* dragClipboard() const { return m_held.data[0]; }
    // Lets go of the drag (above).
    void clearDrag();
    // Releases the initiator and the drag's first two data references.
    void reset();
    // Releases the third data reference and the drop target, and zeroes the
    // actions and the dragging flag.
    void clearDrop();

protected:
    // A platform's drag began: its initiator, its clipboard (a Clipboard,
    // made dead by clearDrag) and the actions it allows.
    void beginDrag(qorex::OxmObject* initiator, qorex::OxmObject* clipboard, int32_t allowedActions);

private:
    struct Held {
        qorex::OxmObject* dragClass = nullptr;
        qorex::OxmObject* initiator = nullptr;
        qorex::OxmObject* data[3] = {nullptr, nullptr, nullptr};   // the clipboard, the image, the drop data
        qorex::OxmObject* dropTarget = nullptr;
    } m_held;
    KKgc::GCRoot m_root;
    CoreSource m_core;
    int32_t m_allowedActions = 0;
    int32_t m_dropAction = 0;
    bool m_dropActionSet = false;
    bool m_dragging = false;
};

} // namespace coreplayer
