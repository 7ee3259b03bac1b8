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
// it lays the text out in a temporary field ("tempMetrics", depth
// 0x7efffff0) on the root timeline of the movie the object was made for
// (the running code's movie at construction), removed again before the
// answer: pixels, with ascent and descent. An object made for no movie, or
// for one that has gone or is not shown, measures 0 everywhere.

#include "legacy/objects/NativeCalls.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace KKgc {
class GC;
}

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class CorePlayer;
class ScriptPlayer;

namespace text {
class FieldRegistry;
struct TextFormatRecord;
}

class TextFormatNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 110;
    static constexpr uint8_t kTextFormatKind = 18;
    static constexpr int32_t kTextExtent = 43;
    // Where the temporary measuring field goes.
    static constexpr int32_t kMeasureDepth = 0x7efffff0;
    // The compatibility flag of code that may set text above 127 pixels.
    static constexpr uint32_t kLargeSizesFlag = 0x100;
    static constexpr std::array<const char*, 19> kAccessorNames = { "font", "size", "color", "url", "target", "bold",
        "italic", "underline", "align", "leftMargin", "rightMargin", "indent", "leading", "blockIndent", "tabStops",
        "bullet", "display", "kerning", "letterSpacing" };

    // The movie whose code is running (a new TextFormat is made for it);
    // null for none.
    using RunningMovie = std::function<ScriptPlayer*()>;

    // 'largeSizes' answers whether the running code may set text above
    // 127 pixels; 'player' (may be null) and 'gc' make measuring fields;
    // 'fields' gives placed fields their field (without it, or without
    // 'runningMovie', measuring from version 7 gives zeros).
    TextFormatNatives(KKgc::GC* gc, CorePlayer* player, std::function<bool()> largeSizes,
        text::FieldRegistry* fields = nullptr, RunningMovie runningMovie = {})
        : m_gc(gc), m_player(player), m_largeSizes(std::move(largeSizes)), m_fields(fields)
        , m_runningMovie(std::move(runningMovie))
    {
    }

    void call(legacy::NativeCall& call) override;

    // Makes 'object' a TextFormat (kind 18, the accessors, getTextExtent)
    // holding a new record made for the running movie.
    text::TextFormatRecord& initObject(legacy::ScriptHeap& heap, legacy::ScriptObject* object);
    // Whether the running code may set text above 127 pixels.
    bool largeSizes() const { return m_largeSizes && m_largeSizes(); }
    // The record of a TextFormat object; null for anything else.
    static text::TextFormatRecord* recordOf(const legacy::ScriptAtom& value);

private:
    void construct(legacy::NativeCall& call);
    void get(legacy::NativeCall& call, const text::TextFormatRecord& record, int32_t property);
    void set(legacy::NativeCall& call, text::TextFormatRecord& record, int32_t property);
    void textExtent(legacy::NativeCall& call, const text::TextFormatRecord& record);
    struct Extent {
        double width = 0, height = 0, ascent = 0, descent = 0;
    };
    // The text laid out in the temporary field on 'movie's root timeline.
    Extent measureInField(ScriptPlayer& movie, const text::TextFormatRecord& record, const std::string& content,
        int32_t width);

    KKgc::GC* m_gc;
    CorePlayer* m_player;
    std::function<bool()> m_largeSizes;
    text::FieldRegistry* m_fields;
    RunningMovie m_runningMovie;
};

} // namespace coreplayer
