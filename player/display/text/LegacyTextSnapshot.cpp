#include "player/display/text/LegacyTextSnapshot.h"

#include "base/Saturating.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"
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

int32_t toInt(LegacyObjects& legacy, const LegacyValue& v) { return base::saturatingCast<int32_t>(std::trunc(legacy.toNumber(v))); }

}

TextSnapshot* newLegacyTextSnapshot(CorePlayer* player, SObject* clip)
{
    return TextSnapshot::create(player, clip, TextSnapshot::Mode::Tv2, TextSnapshot::anchorFor(clip));
}

void appendRunInfo(LegacyObjects& legacy, LegacyObject* array, const std::vector<GlyphRunInfo>& runs)
{
    static const char* const kCorners[8] = { "corner0x", "corner0y", "corner1x", "corner1y",
                                             "corner2x", "corner2y", "corner3x", "corner3y" };
    for (const GlyphRunInfo& r : runs) {
        LegacyObject* o = legacy.makeObject();
        legacy.setMember(o, "font", r.font);
        legacy.setMember(o, "color", double(r.color));
        legacy.setMember(o, "indexInRun", double(r.indexInRun));
        legacy.setMember(o, "height", r.height);
        legacy.setMember(o, "matrix_a", r.a);
        legacy.setMember(o, "matrix_b", r.b);
        legacy.setMember(o, "matrix_c", r.c);
        legacy.setMember(o, "matrix_d", r.d);
        legacy.setMember(o, "matrix_tx", r.tx);
        legacy.setMember(o, "matrix_ty", r.ty);
        legacy.setMember(o, "selected", r.selected);
        if (r.hasCorners)
            for (int k = 0; k < 8; ++k)
                legacy.setMember(o, kCorners[k], r.corners[k]);
        const double length = legacy.toNumber(legacy.getMember(array, "length"));
        const int64_t index = std::isfinite(length) && length > 0 ? int64_t(length) : 0;
        legacy.setMember(array, std::to_string(index), o);
        legacy.setMember(array, "length", double(index + 1));
    }
}

LegacyValue callLegacyTextSnapshot(LegacyObjects& legacy, TextSnapshot& s, std::string_view method,
                                   const std::vector<LegacyValue>& args)
{
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : LegacyValue(LegacyUndefined {}); };
    auto integer = [&](size_t i) { return toInt(legacy, arg(i)); };
    auto flag = [&](size_t i) { return legacy.toBoolean(arg(i)); };
    if (method == "getCount")
        return double(s.getCount());
    if (method == "setSelected") {
        s.setSelected(integer(0), integer(1) - 1, flag(2));
        return LegacyUndefined {};
    }
    if (method == "getSelected")
        return s.getSelected(integer(0), integer(1) - 1);
    if (method == "getText")
        return utf8(s.getText(integer(0), integer(1) - 1, flag(2)));
    if (method == "getSelectedText")
        return utf8(s.getSelectedText(flag(0)));
    if (method == "hitTestTextNearPos")
        return double(s.hitTestTextNearPos(legacy.toNumber(arg(0)), legacy.toNumber(arg(1)), legacy.toNumber(arg(2))));
    if (method == "findText")
        return double(s.findText(integer(0), utf16(legacy.toString(arg(1))), flag(2)));
    if (method == "setSelectColor") {
        const double n = legacy.toNumber(arg(0));
        const uint32_t rgb = std::isfinite(n) ? uint32_t(int64_t(std::fmod(std::trunc(n), 4294967296.0))) & 0xffffff : 0;
        s.setSelectColor(0xff000000u | rgb);
        return LegacyUndefined {};
    }
    if (method == "getTextRunInfo") {
        std::vector<GlyphRunInfo> runs;
        if (!s.getTextRunInfo(integer(0), integer(1), runs))
            return static_cast<LegacyObject*>(nullptr);
        LegacyObject* array = legacy.makeArray();
        appendRunInfo(legacy, array, runs);
        return array;
    }
    return LegacyUndefined {};
}

} // namespace coreplayer
