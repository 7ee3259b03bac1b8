#pragma once
// Class 104: the TextField natives of TV1/TV2 content. A text field object
// is the script object of an edit-text node (LegacyClips::clipOf makes it
// and runs the global TextField class's constructor on it):
// kind 2, its node reached through its timeline, the node's field through
// the player's FieldRegistry.
//
// Indexes: 0 the constructor (the accessor list on the prototype, kind 2,
// "_listeners"); 1 to 60 the accessors of kAccessorNames (getter 2k + 1,
// setter 2k + 2); 100 replaceSel, 101 getTextFormat, 102 setTextFormat,
// 103 removeTextField, 104 getNewTextFormat, 105 setNewTextFormat, 106
// getDepth, 107 replaceText; 200 createTextField (on a clip), 201
// getFontList (needs no field); 300 to 307 the glyph settings' grid fit,
// anti-aliasing, thickness and sharpness; 308 and 309 the filters (the
// clips' filter exchange). Every other index does nothing,
// and so does every index but 200 and 201 on a receiver that is no text
// field with a field.

#include "legacy/objects/NativeCalls.h"

#include <array>
#include <cstdint>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class ClipNatives;
class CorePlayer;
class LegacyClips;
class SObject;
class TextFormatNatives;

namespace text {
class FieldRegistry;
class RichEdit;
}

class TextFieldNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 104;
    static constexpr uint8_t kTextFieldKind = 2;
    static constexpr int32_t kReplaceSel = 100;
    static constexpr int32_t kGetTextFormat = 101;
    static constexpr int32_t kSetTextFormat = 102;
    static constexpr int32_t kRemoveTextField = 103;
    static constexpr int32_t kGetNewTextFormat = 104;
    static constexpr int32_t kSetNewTextFormat = 105;
    static constexpr int32_t kGetDepth = 106;
    static constexpr int32_t kReplaceText = 107;
    static constexpr int32_t kCreateTextField = 200;
    static constexpr int32_t kFontList = 201;
    static constexpr std::array<const char*, 30> kAccessorNames = { "scroll", "maxscroll", "borderColor",
        "backgroundColor", "textColor", "tabIndex", "autoSize", "text", "type", "htmlText", "variable", "hscroll",
        "maxhscroll", "maxChars", "embedFonts", "html", "border", "background", "wordWrap", "password", "multiline",
        "selectable", "length", "bottomScroll", "textWidth", "textHeight", "restrict", "condenseWhite",
        "mouseWheelEnabled", "styleSheet" };

    static constexpr int32_t kGetFilters = 308;
    static constexpr int32_t kSetFilters = 309;

    TextFieldNatives(CorePlayer& player, LegacyClips& clips, ClipNatives& clipNatives, text::FieldRegistry& fields,
        TextFormatNatives& formats)
        : m_player(player), m_clips(clips), m_clipNatives(clipNatives), m_fields(fields), m_formats(formats)
    {
    }
    void call(legacy::NativeCall& call) override;

private:
    void construct(legacy::NativeCall& call);
    void fontList(legacy::NativeCall& call);
    void createTextField(legacy::NativeCall& call);
    void get(legacy::NativeCall& call, SObject& node, text::RichEdit& field, int32_t property);
    void set(legacy::NativeCall& call, SObject& node, text::RichEdit& field, int32_t property);
    void method(legacy::NativeCall& call, SObject& node, text::RichEdit& field);
    void getTextFormat(legacy::NativeCall& call, text::RichEdit& field, bool defaults);
    void setTextFormat(legacy::NativeCall& call, SObject& node, text::RichEdit& field, bool defaults);
    void glyphSetting(legacy::NativeCall& call, SObject& node, text::RichEdit& field);

    CorePlayer& m_player;
    LegacyClips& m_clips;
    ClipNatives& m_clipNatives;
    text::FieldRegistry& m_fields;
    TextFormatNatives& m_formats;
};

} // namespace coreplayer
