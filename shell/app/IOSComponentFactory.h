#pragma once
// The shell's maker of the player's platform objects: the main player's
// (the platform window from the shell's window factory in the VM core, the
// stage's helpers, the datagram sockets), except that drag and drop is
// unsupported here: NativeDragManager.isSupported answers false, dropAction
// "none" whatever is set, and doDrag, acceptDragDrop and the initiator do
// nothing.

#include "player/platformobjects/PlatformObjects.h"

namespace shell {

class IOSDragManager final : public coreplayer::PlatformDragManager {
public:
    using PlatformDragManager::PlatformDragManager;
    bool isSupported() const override { return false; }
    int32_t getDropAction() const override { return kNone; }
    void setDropAction(int32_t) override { }
    void acceptDragDrop(qorex::OxmObject*) override { }
    bool isDragging() const override { return false; }
    void doDrag(qorex::OxmObject*, qorex::OxmObject*, qorex::OxmObject*, qorex::OxmObject*, qorex::OxmObject*) override { }
    qorex::OxmObject* getDragInitiator() const override { return nullptr; }
};

class IOSComponentFactory final : public coreplayer::MainPlatformObjectFactory {
public:
    std::unique_ptr<coreplayer::PlatformDragManager> createDragManager(coreplayer::CorePlayer& player) override;
};

} // namespace shell
