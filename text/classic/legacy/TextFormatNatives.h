#pragma once
// Class 110: the TextFormat objects of TV1/TV2 content over the classic
// field's TextFormatRecord (the object's payload, kind 18). The accessors
// are registered on the prototype by the constructor (indexes 2k + 1 and
// 2k + 2 for name k of kAccessorNames; version 8 and later content has all
// nineteen, older content the first seventeen); index 43 is getTextExtent,
// a member of every TextFormat object.
//
// getTextExtent measures with a detached field for content below version
// 7: width and height in twips, as the field reports them. From version 7
// the measure needs a temporary field on the record's movie, which these
// records do not carry: every measure is 0.

#include "legacy/objects/NativeCalls.h"

#include <array>
#include <cstdint>
#include <functional>

namespace KKgc {
class GC;
}

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class CorePlayer;

namespace text {
struct TextFormatRecord;
}

class TextFormatNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 110;
    static constexpr uint8_t kTextFormatKind = 18;
    static constexpr int32_t kTextExtent = 43;
    // The compatibility flag of code that may set text above 127 pixels.
    static constexpr uint32_t kLargeSizesFlag = 0x100;
    static constexpr std::array<const char*, 19> kAccessorNames = { "font", "size", "color", "url", "target", "bold",
        "italic", "underline", "align", "leftMargin", "rightMargin", "indent", "leading", "blockIndent", "tabStops",
        "bullet", "display", "kerning", "letterSpacing" };

    // 'largeSizes' answers whether the running code may set text above
    // 127 pixels; 'player' (may be null) and 'gc' make measuring fields.
    TextFormatNatives(KKgc::GC* gc, CorePlayer* player, std::function<bool()> largeSizes)
        : m_gc(gc), m_player(player), m_largeSizes(std::move(largeSizes))
    {
    }

    void call(legacy::NativeCall& call) override;

    // Makes 'object' a TextFormat (kind 18, the accessors, getTextExtent)
    // holding 'record' (owned from here on).
    void initObject(legacy::ScriptHeap& heap, legacy::ScriptObject* object, text::TextFormatRecord* record);
    // Whether the running code may set text above 127 pixels.
    bool largeSizes() const { return m_largeSizes && m_largeSizes(); }
    // The record of a TextFormat object; null for anything else.
    static text::TextFormatRecord* recordOf(const legacy::ScriptAtom& value);

private:
    void construct(legacy::NativeCall& call);
    void get(legacy::NativeCall& call, const text::TextFormatRecord& record, int32_t property);
    void set(legacy::NativeCall& call, text::TextFormatRecord& record, int32_t property);
    void textExtent(legacy::NativeCall& call, const text::TextFormatRecord& record);

    KKgc::GC* m_gc;
    CorePlayer* m_player;
    std::function<bool()> m_largeSizes;
};

} // namespace coreplayer
