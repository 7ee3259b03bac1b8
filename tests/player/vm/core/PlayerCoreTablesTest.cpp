// The player core's fixed tables: the 555 constant strings against their
// published list, and the compatibility flags by level.

#include "player/vm/realm/PlayerCompatibility.h"
#include "player/vm/oxmcore/PlayerConstantStrings.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace coreplayer::test {
namespace {

// The list as published, ten to a line: "<first>-<last>: "a", "b", ...".
constexpr std::string_view kPublishedList = R"(
0-9: "", "activate", "activity", "netStreamCreate", "mediaTypeData", "handler", "args", "added", "addedToStage", "browserZoomChange"
10-19: "cancel", "change", "click", "rightClick", "middleClick", "close", "closing", "complete", "connect", "data"
20-29: "deactivate", "doubleClick", "enterFrame", "exitFrame", "error", "focusIn", "focusOut", "frameConstructed", "frameLabel", "id3"
30-39: "imeComposition", "imeStartComposition", "init", "ioError", "uncaughtError", "html", "keyDown", "keyFocusChange", "keyUp", "link"
40-49: "menuItemSelect", "menuSelect", "mouseDown", "mouseFocusChange", "mouseLeave", "mouseMove", "mouseOut", "mouseOver", "mouseUp", "rightMouseDown"
50-59: "rightMouseUp", "middleMouseDown", "middleMouseUp", "mouseWheel", "contextMenu", "displaying", "preparing", "netStatus", "sync", "code"
60-69: "level", "description", "stream", "details", "move", "moving", "resizing", "displayStateChange", "displayStateChanging", "standard"
70-79: "alternate", "utility", "minimized", "maximized", "lightweight", "modal", "progress", "outputProgress", "orientationChanging", "orientationChange"
80-89: "default", "upsideDown", "rotatedLeft", "rotatedRight", "unknown", "portrait", "landscape", "any", "standardInputProgress", "standardInputClose"
90-99: "standardInputIoError", "standardOutputData", "standardErrorData", "removed", "removedFromStage", "render", "auto", "cpu", "gpu", "direct"
100-109: "resize", "rollOut", "rollOver", "releaseOutside", "scroll", "securityError", "select", "socketData", "soundComplete", "status"
110-119: "tabChildrenChange", "tabEnabledChange", "tabIndexChange", "textInput", "timer", "proximityBegin", "proximityEnd", "proximityMove", "proximityOut", "proximityOver"
120-129: "proximityRollOut", "proximityRollOver", "unknown", "pen", "eraser", "mouse", "touchBegin", "touchEnd", "touchMove", "touchOver"
130-139: "touchOut", "touchRollOver", "touchRollOut", "touchTap", "gestureZoom", "gesturePan", "gestureRotate", "gestureTwoFingerTap", "gesturePressAndTap", "gestureSwipe"
140-149: "keyboard", "mouse", "touch", "unload", "fullScreen", "fullScreenInteractiveAccepted", "uploadCompleteData", "isRelatedObjectInaccessible", "isMouseTargetInaccessible", "ideographicTop"
150-159: "ideographicCenter", "ideographicBottom", "roman", "ascent", "descent", "useDominantBaseline", "any", "lining", "oldStyle", "proportional"
160-169: "tabular", "space", "japanese", "prioritizeLeastAdjustment", "pushInKinsoku", "pushOutOnly", "minimum", "common", "uncommon", "exotic"
170-179: "unjustified", "allButLast", "allIncludingLast", "allButMandatoryBreak", "rotate0", "rotate90", "rotate180", "rotate270", "title", "caps"
180-189: "smallCaps", "uppercase", "lowercase", "capsAndSmallCaps", "valid", "possiblyInvalid", "invalid", "static", "zolvo", "generic"
190-199: "postscript", "start", "begin", "update", "end", "decimal", "cut", "copy", "paste", "clear"
200-209: "selectAll", "success", "emergency", "insufficientWidth", "arrow", "button", "hand", "ibeam", "embeddedCFF", "cff"
210-219: "horizontalStem", "searchText", "applyNonLinearScaling", "renderAsEmbedded", "input", "dynamic", "left", "center", "right", "justify"
220-229: "all", "none", "square", "round", "bevel", "miter", "pad", "reflect", "repeat", "linear"
230-239: "radial", "linearRGB", "rgb", "evenOdd", "nonZero", "positive", "negative", "<", ">", "=="
240-249: "!=", "<=", ">=", "opaque", "normal", "layer", "multiply", "screen", "lighten", "darken"
250-259: "difference", "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight", "shader", "bevel"
260-269: "glow", "inner", "outer", "full", "open", "*", "block", "inline", "name", "invoke"
270-279: "text", "info", "clamp", "color", "wrap", "ignore", "networkError", "diskError", "verifyError", "bold"
280-289: "italic", "boldItalic", "on", "off", "default", "normal", "pixel", "subpixel", "crt", "lcd"
290-299: "advanced", "light", "horizontal", "vertical", "httpStatus", "writeExternal", "readExternal", "asyncError", "post", "POST"
300-309: "get", "GET", "checkPolicyFile", "bufferTime", "auto", "always", "never", "filter", "Transient", "device"
310-319: "embedded", "regular", "bold", "italic", "boldItalic", "save", "zoom", "quality", "play", "loop"
320-329: "rewind", "forwardAndBack", "print", "float", "float2", "float3", "float4", "int", "int2", "int3"
330-339: "int4", "bool", "bool2", "bool3", "bool4", "matrix2x2", "matrix3x3", "matrix4x4", "full", "fast"
340-349: "eulerAngles", "axisAngle", "quaternion", "sampleData", "deviceAdded", "deviceRemoved", "deviceUnusable", "allComplete", "zlib", "deflate"
350-359: "unsupportedError", "noError", "memoryAllocationError", "illegalArgumentError", "bufferOverflowError", "invalidAttrValue", "numberOverflowError", "invalidCharFound", "truncatedCharFound", "errorCodeUnknown"
360-369: "indexOutOfBoundsError", "platformAPIFailed", "unexpectedToken", "patternSyntaxError", "parseError", "usingFallbackWarning", "usingDefaultWarning", "sorting", "matching", "long"
370-379: "medium", "short", "custom", "longAbbreviation", "shortAbbreviation", "standalone", "format", "NaN", "LocalPublisher", "informational"
380-389: "critical", "httpResponseStatus", "exiting", "resetBegin", "resetSeek", "endSequence", "locationChange", "locationChanging", "top", "bottom"
390-399: "video", "onDemand", "onLoad", "stageVideoAvailability", "unavailable", "available", "renderState", "software", "accelerated", "BT.601"
400-409: "BT.709", "SMP240M", "USFCC", "RGB", "noError", "wModeIncompatible", "userDisabled", "oldDriver", "contentTriggered", "userTriggered"
410-419: "softKeyboardActivate", "softKeyboardActivating", "softKeyboardDeactivate", "textInteractionModeChange", "normal", "selection", "fragment", "vertex", "source operand 1", "source operand 2"
420-429: "destination operand", "disabled", "float1", "float2", "float3", "float4", "rgba", "bytes4", "zero", "one"
430-439: "sourceColor", "sourceAlpha", "oneMinusSourceAlpha", "oneMinusSourceColor", "destinationColor", "destinationAlpha", "oneMinusDestinationAlpha", "oneMinusDestinationColor", "bgra", "compressed"
440-449: "compressedAlpha", "bgrPacked565", "bgraPacked4444", "staticDraw", "dynamicDraw", "baselineConstrained", "baseline", "baselineExtended", "standard", "standardConstrained"
450-459: "standardExtended", "rgbaHalfFloat", "rgFloat", "rgbaFloat", "rFloat", "rgHalfFloat", "r", "bgraSRGB", "compressedSRGB", "compressedAlphaSRGB"
460-469: "compressedYCoCgAlpha", "compressedYCoCgAlphaSRGB", "frontAndBack", "always", "never", "less", "lessEqual", "equal", "greaterEqual", "greater"
470-479: "notEqual", "keep", "incrementSaturate", "decrementSaturate", "invert", "incrementWrap", "decrementWrap", "set", "textureReady", "repeat"
480-489: "clamp", "clamp_u_repeat_v", "repeat_u_clamp_v", "nearest", "linear", "anisotropic2x", "anisotropic4x", "anisotropic8x", "anisotropic16x", "mipnone"
490-499: "mipnearest", "miplinear", "wireframe", "solid", "front", "back", "unknown", "4:4:4", "4:2:2", "4:2:0"
500-509: "throttle", "pause", "resume", "ambient", "media", "voice", "punctuation", "url", "number", "contact"
510-519: "email", "sentence", "word", "go", "done", "next", "search", "videoFrame", "low", "high"
520-529: "best", "8x8", "16x16", "8x8linear", "16x16linear", "alert", "badge", "sound", "notification", "token"
530-539: "suspend", "workerState", "channelMessage", "channelState", "HLS", "avStatus", "avPlayState", "avManifestLoad", "avLoadInfo", "avStreamSwitch"
540-549: "avDictionaryData", "audio", "aggressive", "moderate", "conservative", "manual", "audiopid", "audiodescription", "audiolanguage", "videodescription"
550-554: "datadescription", "DASH", "avPauseAtPeriodEnd", "avHttpResponseStatus", "ISOBMFF"
)";

// One line of the list after parsing: the index its first text belongs to, and its texts in order.
// The text at position i stands for index first + i, so "<", eighth on the line starting at 230,
// is index 237.
struct Published {
    int first;
    // Owned copies, which are compared by content with the core's C strings.
    std::vector<std::string> texts;
};

// Turns the list into one Published entry per line, in list order. Only the number before the dash
// is read; the last index of the range is not compared with the number of texts, so a wrong range
// end would pass unnoticed here. The caller's total is what reveals a lost text.
std::vector<Published> parsePublished()
{
    std::vector<Published> lines;
    size_t at = 0;
    // The next digit is taken as the start of a line. That holds only because the search resumes
    // at the previous line's newline: digits inside texts, such as those in "float2" or "BT.601",
    // have been passed by then. The newline that opens the raw string is skipped the same way.
    while ((at = kPublishedList.find_first_of("0123456789", at)) != std::string_view::npos) {
        size_t end = kPublishedList.find('\n', at);
        // If a last line had no newline, end would be npos; substr would clamp the length to the
        // rest of the text, and the next search from npos would end the loop.
        std::string_view line = kPublishedList.substr(at, end - at);
        // The first dash on the line is the one in the range, so for "550-554" the number parsed
        // is 550. Dashes further on would not matter.
        Published p {std::stoi(std::string(line.substr(0, line.find('-')))), {}};
        // Quotes are the only delimiters, so commas and colons inside a text, as in "4:4:4", are
        // kept. The list has no escape syntax: a text containing a quote would split wrongly and
        // shift the indices of those after it on the line.
        for (size_t q = line.find('"'); q != std::string_view::npos; q = line.find('"', q + 1)) {
            size_t close = line.find('"', q + 1);
            // The length leaves out both quotes. For "activate" on the first line, q is 9 and
            // close is 18, which gives eight characters starting at 10.
            p.texts.emplace_back(line.substr(q + 1, close - q - 1));
            // Moves to the closing quote so that the loop's step finds the next opening one.
            // Without this the closing quote would be taken as an opening one, and the separators
            // between texts would be collected too.
            q = close;
        }
        lines.push_back(std::move(p));
        at = end;
    }
    return lines;
}

// Compares by index and not by looking texts up, because the list repeats some of them: "unknown"
// stands at 84, 122 and 496, and each position has to match on its own.
TEST(PlayerConstantStrings, EveryIndexHoldsItsPublishedText)
{
    const char* const* texts = playerConstantStringTexts();
    int checked = 0;
    for (const Published& line : parsePublished()) {
        for (size_t i = 0; i < line.texts.size(); ++i) {
            int index = line.first + int(i);
            // Fatal on purpose: it ends the test before the next line could read past the end of
            // the table when the list is longer than the core's count.
            ASSERT_LT(index, PlayerOxmCore::kConstantStringCount);
            // One side is a std::string, so this compares characters, not pointers.
            EXPECT_EQ(texts[index], line.texts[i]) << "index " << index;
            ++checked;
        }
    }
    // The loop checks only what was parsed, so an empty or shortened list would pass it. The total
    // closes that gap: fifty-five lines of ten and a last one of five make 555.
    EXPECT_EQ(checked, PlayerOxmCore::kConstantStringCount);
}

// Checks the flags on both sides of the boundary at the levels in the table, so a flag that comes
// on too early fails just like one that is missing.
TEST(PlayerCompatibility, PlayerFlagsSwitchOnCumulativelyByLevel)
{
    // {level, flags 0..count-1 on}: the steps and the levels between them.
    struct Case {
        int32_t level;
        // A count, which is also the index of the first flag still off. Level 2 has 6, so flags 0
        // to 5 are on and flag 6 is off; level 3 has 7, which adds just flag 6.
        int32_t on;
    };
    // Neighbours with equal counts, such as 11 and 12 or 13 and 16, pin down that nothing changes
    // between them; 23 checks that the count stays at 45 after 17. A new flag step has to be
    // entered here and in the counts of the higher levels.
    constexpr Case kCases[] = {{0, 0}, {1, 0}, {2, 6}, {3, 7}, {4, 19}, {5, 27}, {6, 33}, {7, 37}, {8, 39}, {9, 40},
                               {10, 42}, {11, 43}, {12, 43}, {13, 44}, {16, 44}, {17, 45}, {23, 45}};
    for (const Case& c : kCases) {
        PlayerCompatibilityFlags flags = PlayerOxmCore::createCompatibilityFlags(c.level);
        // Runs over the full flag range, not just up to c.on, so the flags expected off are
        // checked too.
        for (int32_t f = 0; f < PlayerCompatibilityFlags::kPlayerFlagCount; ++f)
            EXPECT_EQ(flags.hasPlayerFlag(f), f < c.on) << "level " << c.level << " flag " << f;
    }
}

// Fixes the byte layout: player flag f lies in byte 3 + f / 8, at bit f % 8 counted from the
// lowest.
TEST(PlayerCompatibility, NineBytesHoldTheVmFlagsThenThePlayerFlagsLittleEndian)
{
    // Level 12 has 43 player flags on, which leaves the last byte partly filled and so shows from
    // which end its bits are used.
    PlayerCompatibilityFlags flags = PlayerOxmCore::createCompatibilityFlags(12);
    std::array<uint8_t, 9> bytes = flags.bytes();
    // Only the low 24 bits of this value are compared with the bytes; the player flags begin right
    // after them, in byte 3.
    uint32_t vm = flags.vm.flags();
    EXPECT_EQ(bytes[0], uint8_t(vm));
    EXPECT_EQ(bytes[1], uint8_t(vm >> 8));
    EXPECT_EQ(bytes[2], uint8_t(vm >> 16));
    // Flags 0-42: bytes 3-7 full, byte 8 holds flags 40-42 in its low three bits.
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(bytes[size_t(i)], 0xFF) << i;
    // Flag 42 is bit 2 of this byte, as 42 = 5 * 8 + 2. The exact value also requires the upper
    // five bits to be clear, so flag 43, which comes on at level 13, must be off.
    EXPECT_EQ(bytes[8], 0x07);
    // The same level number selects the VM's own record, so the two halves cannot come from
    // different levels.
    EXPECT_EQ(flags.vm.flags(), qorex::CompatibilityRecord::forContentVersion(12).flags());
}

} // namespace
} // namespace coreplayer::test
