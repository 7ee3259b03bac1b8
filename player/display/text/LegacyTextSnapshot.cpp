#include "player/display/text/LegacyTextSnapshot.h"

#include "base/Saturating.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/text/TextSnapshot.h"

#include <cmath>
#include <string>

namespace coreplayer {

namespace {

std::string utf8(const std::u16string& units)
{
    std::u16string z = units;
    char* text = base::utf16ToUTF8Alloc(reinterpret_cast<const uint16_t*>(z.c_str()), false);
    std::string out = text ? text : "";
    VMPI_free(text);
    return out;
}

std::u16string utf16(const std::string& text)
{
    uint16_t* units = base::utf8ToUTF16Alloc(text.c_str());
    std::u16string out;
    for (const uint16_t* u = units; u && *u; ++u)
        out.push_back(char16_t(*u));
    VMPI_free(units);
    return out;
}

int32_t toInt(const legacy::ScriptAtom& v, const legacy::ConversionRules& rules)
{
    return base::saturatingCast<int32_t>(std::trunc(legacy::atomToNumberCoerced(v, rules)));
}

}

TextSnapshot* newLegacyTextSnapshot(CorePlayer* player, SObject* clip)
{
    return TextSnapshot::create(player, clip, TextSnapshot::Mode::Tv2, TextSnapshot::anchorFor(clip));
}

void appendRunInfo(LegacyObject* array, const std::vector<GlyphRunInfo>& runs)
{
    static const char* const kCorners[8] = { "corner0x", "corner0y", "corner1x", "corner1y",
                                             "corner2x", "corner2y", "corner3x", "corner3y" };
    legacy::ScriptHeap& heap = array->heap();
    for (const GlyphRunInfo& r : runs) {
        LegacyObject* o = heap.makeObject();
        o->setStringMemberByName("font", r.font);
        o->setNumberMemberByName("color", double(r.color));
        o->setNumberMemberByName("indexInRun", double(r.indexInRun));
        o->setNumberMemberByName("height", r.height);
        o->setNumberMemberByName("matrix_a", r.a);
        o->setNumberMemberByName("matrix_b", r.b);
        o->setNumberMemberByName("matrix_c", r.c);
        o->setNumberMemberByName("matrix_d", r.d);
        o->setNumberMemberByName("matrix_tx", r.tx);
        o->setNumberMemberByName("matrix_ty", r.ty);
        o->setBooleanMemberByName("selected", r.selected);
        if (r.hasCorners)
            for (int k = 0; k < 8; ++k)
                o->setNumberMemberByName(kCorners[k], r.corners[k]);
        const double length = legacy::atomToNumberCoerced(array->getMember("length"));
        const int64_t index = std::isfinite(length) && length > 0 ? int64_t(length) : 0;
        array->setMemberByName(std::to_string(index), legacy::ScriptAtom::object(o));
        array->setNumberMemberByName("length", double(index + 1));
    }
}

legacy::ScriptAtom callLegacyTextSnapshot(legacy::ScriptHeap& heap, TextSnapshot& s, std::string_view method,
                                          std::span<const legacy::ScriptAtom> args)
{
    using legacy::ScriptAtom;
    const legacy::ConversionRules rules = heap.rules();
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : ScriptAtom(); };
    auto integer = [&](size_t i) { return toInt(arg(i), rules); };
    auto flag = [&](size_t i) { return legacy::atomToBoolean(arg(i), rules); };
    auto number = [&](size_t i) { return legacy::atomToNumberCoerced(arg(i), rules); };
    if (method == "getCount")
        return heap.number(double(s.getCount()));
    if (method == "setSelected") {
        s.setSelected(integer(0), integer(1) - 1, flag(2));
        return ScriptAtom();
    }
    if (method == "getSelected")
        return ScriptAtom::boolean(s.getSelected(integer(0), integer(1) - 1));
    if (method == "getText")
        return heap.string(utf8(s.getText(integer(0), integer(1) - 1, flag(2))));
    if (method == "getSelectedText")
        return heap.string(utf8(s.getSelectedText(flag(0))));
    if (method == "hitTestTextNearPos")
        return heap.number(double(s.hitTestTextNearPos(number(0), number(1), number(2))));
    if (method == "findText")
        return heap.number(double(s.findText(integer(0), utf16(legacy::atomToCString(arg(1), rules)), flag(2))));
    if (method == "setSelectColor") {
        const double n = number(0);
        const uint32_t rgb = std::isfinite(n) ? uint32_t(int64_t(std::fmod(std::trunc(n), 4294967296.0))) & 0xffffff : 0;
        s.setSelectColor(0xff000000u | rgb);
        return ScriptAtom();
    }
    if (method == "getTextRunInfo") {
        std::vector<GlyphRunInfo> runs;
        if (!s.getTextRunInfo(integer(0), integer(1), runs))
            return ScriptAtom::null();
        LegacyObject* array = heap.makeArray();
        appendRunInfo(array, runs);
        return ScriptAtom::object(array);
    }
    return ScriptAtom();
}

} // namespace coreplayer
