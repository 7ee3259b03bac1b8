/*
 * Turns the capability record and the device's facts into two views: one string of key=value
 * pairs, and members on a legacy object. formatServerString writes the leading flags and the
 * version, splices in the device part, then adds the trailing fields. fillCapabilities takes that
 * finished string as an argument and stores it beside the single values. Both need a
 * DeviceCapabilities made for the same content version, or the string and the members would
 * disagree on the manufacturer.
 */
#include "player/core/capabilities/PlayerCapabilities.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <string_view>
#include <type_traits>

namespace coreplayer {

namespace {

// Every ',' and ' ' of 'text' as %2C and %20 ('commas' false: blanks only).
std::string escapeServerText(std::string_view text, bool commas)
{
    // Other characters are copied as they are, '&' and '=' among them, which lets
    // formatDeviceServerPart escape a whole run of joined fields at once.
    std::string out;
    for (char c : text) {
        if (c == ' ')
            out += "%20";
        else if (c == ',' && commas)
            out += "%2C";
        else
            out += c;
    }
    return out;
}

// The record's flags are written as one letter, the device's as full words.
const char* flag(bool value) { return value ? "t" : "f"; }
const char* word(bool value) { return value ? "true" : "false"; }

} // namespace

// The test is strict: version 8 still gets the second name, version 9 the first. Nothing else here
// depends on the version.
DeviceCapabilities::DeviceCapabilities(const platform::DeviceProfile& profile, int32_t contentVersion)
    : manufacturer(contentVersion > 8 ? "Mirel iOS" : "Tessaranta iOS"), screenResolutionX(profile.screenWidth),
      screenResolutionY(profile.screenHeight), os(profile.os), cpuArchitecture(profile.cpuArchitecture),
      language(profile.languageCode()), screenDPI(profile.screenDPI), languages(profile.languageList())
{ }

std::string formatDeviceServerPart(const DeviceCapabilities& d)
{
    std::string part = "&M=" + d.manufacturer + "&R=" + std::to_string(d.screenResolutionX) + "x"
        + std::to_string(d.screenResolutionY) + "&COL=" + d.screenColor + "&AR=" + std::to_string(d.pixelAspectRatio)
        + "&OS=" + d.os + "&ARCH=" + d.cpuArchitecture + "&L=" + d.language + "&IME=" + word(d.hasIME)
        + "&PR32=" + word(d.supports32BitProcesses) + "&PR64=" + word(d.supports64BitProcesses)
        + "&LS=" + d.languages;
    return escapeServerText(part, false);
}

std::string formatServerString(const PlayerCapabilities& r, const DeviceCapabilities& device)
{
    std::string s;
    const std::pair<const char*, bool> leading[] = {{"A", r.hasAudio}, {"SA", r.hasStreamingAudio},
        {"SV", r.hasStreamingVideo}, {"EV", r.hasEmbeddedVideo}, {"MP3", r.hasMP3}, {"AE", r.hasAudioEncoder},
        {"VE", r.hasVideoEncoder}, {"ACC", r.hasAccessibility}, {"PR", r.hasPrinting}, {"SP", r.hasScreenPlayback},
        {"SB", r.hasScreenBroadcast}, {"DEB", r.isDebugger}};
    // The first key gets no '&' because 's' is still empty.
    for (const auto& [key, value] : leading)
        s += std::string(s.empty() ? "" : "&") + key + "=" + flag(value);
    // The default version comes out as "&V=IOS%2021%2C0%2C0%2C157". The device part brings its own
    // leading '&'.
    s += "&V=" + escapeServerText(r.version, true) + formatDeviceServerPart(device);
    s += "&PT=" + r.playerType;
    const std::pair<const char*, bool> trailing[] = {{"AVD", r.avHardwareDisable}, {"LFD", r.localFileReadDisable},
        {"WD", r.windowlessDisable}, {"TLS", r.hasTLS}};
    for (const auto& [key, value] : trailing)
        s += std::string("&") + key + "=" + flag(value);
    // DP is the record's screenDPI, 72 by default; the device's own value does not appear in the
    // string.
    s += "&ML=" + r.maxLevelIDC + "&DP=" + std::to_string(r.screenDPI);
    return s;
}

// "screenDPI" is written twice, first from the record and then from the device, so the order of
// the calls decides which value stays.
void fillCapabilities(LegacyObject* target, const std::string& serverString,
    const PlayerCapabilities& r, const DeviceCapabilities& d)
{
    legacy::ScriptHeap& heap = target->heap();
    // The value's static type picks the setter, and just bool, double and std::string have one;
    // the rest is taken for an object. Integers must therefore be cast to double at the call, as
    // the resolution is.
    auto set = [&](std::string_view name, const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, bool>)
            target->setBooleanMemberByName(name, value);
        else if constexpr (std::is_same_v<Value, double>)
            target->setNumberMemberByName(name, value);
        else if constexpr (std::is_same_v<Value, std::string>)
            target->setStringMemberByName(name, value);
        else
            target->setMemberByName(name, legacy::ScriptAtom::object(value));
    };
    set("serverString", serverString);
    set("version", r.version);
    set("hasAudio", r.hasAudio);
    set("hasStreamingAudio", r.hasStreamingAudio);
    set("hasStreamingVideo", r.hasStreamingVideo);
    set("hasEmbeddedVideo", r.hasEmbeddedVideo);
    set("hasMP3", r.hasMP3);
    set("hasAudioEncoder", r.hasAudioEncoder);
    set("hasVideoEncoder", r.hasVideoEncoder);
    set("hasAccessibility", r.hasAccessibility);
    set("hasPrinting", r.hasPrinting);
    set("hasScreenPlayback", r.hasScreenPlayback);
    set("hasScreenBroadcast", r.hasScreenBroadcast);
    set("isDebugger", r.isDebugger);
    set("playerType", r.playerType);
    set("avHardwareDisable", r.avHardwareDisable);
    set("localFileReadDisable", r.localFileReadDisable);
    set("windowlessDisable", r.windowlessDisable);
    set("hasTLS", r.hasTLS);
    set("maxLevelIDC", r.maxLevelIDC);
    set("isEmbeddedInPaladin", double(r.isEmbeddedInPaladin));
    set("screenDPI", double(r.screenDPI));
    set("manufacturer", d.manufacturer);
    set("screenResolutionX", double(d.screenResolutionX));
    set("screenResolutionY", double(d.screenResolutionY));
    set("screenColor", d.screenColor);
    set("pixelAspectRatio", double(d.pixelAspectRatio));
    set("os", d.os);
    set("cpuArchitecture", d.cpuArchitecture);
    set("language", d.language);
    set("hasIME", d.hasIME);
    set("supports32BitProcesses", d.supports32BitProcesses);
    set("supports64BitProcesses", d.supports64BitProcesses);
    set("screenDPI", double(d.screenDPI));
    LegacyObject* languages = heap.makeArray();
    double count = 0;
    std::string_view rest = d.languages;
    // For "en;de" the first pass stores "en" at 0 and leaves "de"; the second finds no semicolon,
    // stores "de" at 1 and ends with a count of 2. An empty list gives length 0. A trailing ';'
    // adds no entry, but ";;" in the middle adds an empty one.
    while (!rest.empty()) {
        size_t semicolon = rest.find(';');
        // The cast matters: std::to_string of the double 0 would give "0.000000" as the member
        // name, not "0".
        languages->setStringMemberByName(std::to_string(int64_t(count)), rest.substr(0, semicolon));
        count += 1;
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    languages->setNumberMemberByName("length", count);
    set("languages", languages);
}

std::string defaultUserAgent(const std::string& firstLanguage)
{
    return "Mozilla/5.0 (iOS; U; " + firstLanguage + ") AppleWebKit/533.19.4 (KHTML, like Gecko) MirelQRI/21.0";
}

} // namespace coreplayer
