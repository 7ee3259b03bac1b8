#pragma once
// The native half of zolvo.display::InteractiveObject: the input switches
// script code sets (mouse and double-click enabling, tab order, the focus
// rectangle, the soft keyboard wish and its area) and the accessibility
// implementation, and the context menu with the items of the default edit
// menu. The tab index and the focus rectangle live on the node.
//
// tabEnabled, like the container's tabChildren and the sprite's
// useHandCursor, is read as a Boolean clip member of the node
// (SObject::getClipBooleanProperty): the node's TV1/TV2 clip object's when
// it has one, else the value stored here (LegacyMembers), which the node
// reads through ClipMemberPeer.

#include "player/display/hooks/ClipMemberPeer.h"
#include "player/display/script/objects/DisplayObject.h"

namespace coreplayer {

class EventObject;
class TextInputClient;
struct TextEditState;

// The Boolean legacy members of a display object; each unset until stored.
struct LegacyMembers {
    enum : int8_t { kUnset = -1 };
    int8_t tabEnabled = kUnset;
    int8_t tabChildren = kUnset;
    int8_t useHandCursor = kUnset;
    int8_t enabled = kUnset;
    int8_t trackAsMenu = kUnset;
    static bool read(int8_t member, bool absent) { return member == kUnset ? absent : member != 0; }
    // The member of that name; kUnset for other names.
    int8_t byName(std::string_view name) const;
};

class InteractiveObject : public DisplayObject, public ClipMemberPeer {
public:
    InteractiveObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~InteractiveObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    // Not a field accessor: a node-less object answers false, and a change
    // makes the display list forget its remembered mouse targets.
    void set_mouseEnabled(bool value) { setPointerFlag(kMouseEnabled, value); }
    bool get_tabEnabled();
    // "tabEnabledChange" (bubbling) when the value read before differs.
    void set_tabEnabled(bool value);
    int32_t get_tabIndex();
    // RangeError 2027 below -1; "tabIndexChange" when it changes.
    void set_tabIndex(int32_t value);
    qorex::Atom get_focusRect();
    // null or undefined: not set; true: true; anything else: false.
    void set_focusRect(qorex::Atom value);
    void set_needsSoftKeyboard(bool value) { setFlag(kNeedsSoftKeyboard, value); }
    void set_softKeyboardInputAreaOfInterest(qorex::OxmObject* value);
    qorex::Atom get_accessibilityImplementation();
    void set_accessibilityImplementation(qorex::Atom value);
    // The context menu's natives (InteractiveContextMenu.cpp). The editing
    // questions read the field that owns the text selection; none exists
    // until text fields do, so they answer false.
    void _setContextMenuOwner();
    bool _isRichTextEditor();
    qorex::String* _getTextLinkAtMouse(EventObject* event);
    bool _textCanCut();
    bool _textCanCopy();
    bool _textCanPaste();
    bool _textCanClear();
    qorex::String* _getEditString(qorex::String* key);
    void _doCommand(qorex::String* command);

    // The context menu (null until set or made) and the items of the
    // default edit menu (Cut, Copy, Paste, Delete, Select All), null until
    // that menu is built.
    static constexpr int32_t kEditItems = 5;
    qorex::OxmObject* contextMenu() const { return m_contextMenu.get(); }
    void setContextMenu(qorex::OxmObject* menu);
    qorex::OxmObject* editItem(int32_t index) const { return m_editItems[index].get(); }
    void setEditItem(int32_t index, qorex::OxmObject* item);

    // The editing state of the object's own text field; none for objects
    // that are no text field.
    virtual const TextEditState* textEditState() { return nullptr; }
    // The text input this object serves as a text field; none otherwise.
    virtual TextInputClient* textInputClient() { return nullptr; }

    LegacyMembers& legacyMembers() { return m_legacy; }
    // Stores the useHandCursor member; the player's cursor answer for the
    // tracked object is taken afresh.
    void setUseHandCursor(bool value);
    int8_t clipMember(std::string_view name) const override { return m_legacy.byName(name); }
    // The clip member 'name' as the node reads it (the stored value without a node).
    bool clipBoolean(std::string_view name, bool absent) const;

protected:
    // tabEnabled when no member was stored: false here, buttonMode for sprites.
    virtual bool defaultTabEnabled() { return false; }
    // A plain, bubbling, not cancelable event of 'type' at this object.
    void dispatchChange(const char* type);

private:
    KKgc::RCPtr<qorex::OxmObject> m_accessibilityImplementation;
    KKgc::RCPtr<qorex::OxmObject> m_contextMenu;
    KKgc::RCPtr<qorex::OxmObject> m_editItems[kEditItems];
    LegacyMembers m_legacy;
};

} // namespace coreplayer
