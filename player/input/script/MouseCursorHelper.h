#pragma once
// What the static cursor members of the Mouse class do, behind the player's
// platform-object factory. The class object makes its helper on first use
// and keeps it for its life. The cursor kind and the registered cursors
// live in the player (PlayerInputState), so all code of a player shares
// them.
//
// PlayerMouseCursorHelper is the working one, for a player that shows its
// stage in a view: the five names and the registered cursors, shown by the
// view's client. NullMouseCursorHelper is a player's without a view, and a
// worker's: no cursor, and every call does nothing.

namespace qorex {
class OxmObject;
class String;
}

namespace coreplayer {

class CorePlayer;
class PlayerToplevel;

class MouseCursorHelper {
public:
    explicit MouseCursorHelper(PlayerToplevel* owner) : m_owner(owner) { }
    virtual ~MouseCursorHelper() = default;
    MouseCursorHelper(const MouseCursorHelper&) = delete;
    MouseCursorHelper& operator=(const MouseCursorHelper&) = delete;

    virtual bool supportsCursor() = 0;
    virtual void registerCursor(qorex::String* name, qorex::OxmObject* cursor) = 0;
    virtual void unregisterCursor(qorex::String* name) = 0;
    virtual void setCursor(qorex::String* name) = 0;
    virtual bool supportsNativeCursor() = 0;
    // The chosen cursor's name; null without cursor support.
    virtual qorex::String* cursor() = 0;

protected:
    PlayerToplevel* owner() const { return m_owner; }
    // The player that runs the owner's code (null: none).
    CorePlayer* player() const;

private:
    // The toplevel of the Mouse class that holds this helper; the class
    // object reaches it too, so it lives as long as the helper is used.
    PlayerToplevel* m_owner;
};

class PlayerMouseCursorHelper final : public MouseCursorHelper {
public:
    using MouseCursorHelper::MouseCursorHelper;

    // The player's platform hook (supportsCursorChoice).
    bool supportsCursor() override;
    // Null name: TypeError 2007; the cursor data is read at once (see
    // MouseCursorImage.h). Registering the chosen name again shows the new
    // image at once.
    void registerCursor(qorex::String* name, qorex::OxmObject* cursor) override;
    // Unregistering the cursor in use goes back to "auto".
    void unregisterCursor(qorex::String* name) override;
    // Without cursor support nothing is checked or stored. Else the five
    // names take their kinds, a registered name (one that is none of the
    // five) chooses that cursor, null raises ArgumentError 2007 and any
    // other name 2008 ("cursor").
    void setCursor(qorex::String* name) override;
    // Registered cursors are shown as the platform's own.
    bool supportsNativeCursor() override { return supportsCursor(); }
    qorex::String* cursor() override;

private:
    // Stores the forced kind and lets the main view show it.
    void choose(int kind);
};

class NullMouseCursorHelper final : public MouseCursorHelper {
public:
    using MouseCursorHelper::MouseCursorHelper;

    bool supportsCursor() override { return false; }
    void registerCursor(qorex::String*, qorex::OxmObject*) override { }
    void unregisterCursor(qorex::String*) override { }
    void setCursor(qorex::String*) override { }
    bool supportsNativeCursor() override { return false; }
    qorex::String* cursor() override { return nullptr; }
};

} // namespace coreplayer
