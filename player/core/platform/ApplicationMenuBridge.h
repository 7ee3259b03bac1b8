#pragma once
// The platform's application menu as the application object reaches it:
// the menu peer the platform shows (or none), installing one, and the
// platform's chance to consume a key press as a menu key equivalent. A
// player's platform-object factory makes one for each application object,
// on first use. This platform has no application menu: NullApplicationMenuBridge.

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class MenuPeer;

class ApplicationMenuBridge {
public:
    virtual ~ApplicationMenuBridge() = default;
    // The application menu's peer, or null.
    virtual MenuPeer* menu() = 0;
    // Installs 'peer' (null: none).
    virtual void setMenu(MenuPeer* peer) = 0;
    // 1 when the platform menu consumed the keyboard event 'event' sent to 'application'.
    virtual int performKeyEquivalent(qorex::OxmObject* event, qorex::OxmObject* application) = 0;
};

class NullApplicationMenuBridge final : public ApplicationMenuBridge {
public:
    MenuPeer* menu() override { return nullptr; }
    void setMenu(MenuPeer*) override { }
    int performKeyEquivalent(qorex::OxmObject*, qorex::OxmObject*) override { return 0; }
};

} // namespace coreplayer
