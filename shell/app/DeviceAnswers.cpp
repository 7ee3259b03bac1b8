/*
 * Derives the device record and the capabilities query from a set of device facts. describeDevice
 * combines the DPI rule, the system text and the language code into one record, and
 * capabilitiesQuery formats that record, adding the raw preferred-language list at the end.
 * Nothing is cached, so each query works the record out again.
 */
#include "shell/app/DeviceAnswers.h"

#include "platform/utilities/LanguageTag.h"

#include <cstdio>
#include <cstdlib>

namespace shell {

int32_t screenDPI(int systemMajorVersion, bool pad, float shellScale, float screenScale)
{
    int32_t dpi = pad ? 132 : 163;
    if (systemMajorVersion >= 4 && shellScale == 2 && screenScale == 2)
        dpi = pad ? 264 : 326;
    // Tested last and without regard to the pad flag or the screen's scale, so a pad at shell
    // scale 3 also gets 401 from system 8 on.
    if (systemMajorVersion >= 8 && shellScale == 3)
        return 401;
    return dpi;
}

std::string osDescription(const std::string& systemName, const std::string& systemVersion, const std::string& machine,
    bool urlEncoded)
{
    std::string text;
    for (const std::string* part : { &systemName, &systemVersion, &machine }) {
        if (part->empty())
            continue;
        if (!text.empty())
            text += " ";
        text += *part;
    }
    if (!urlEncoded)
        return text;
    std::string encoded;
    for (char c : text) {
        // The unsigned byte keeps the format from seeing a sign-extended value: 0xE9 must become
        // "%E9". The four-character buffer holds the percent sign, two digits and the terminator.
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '-' || c == '.') {
            encoded.push_back(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

std::string contentLanguageCode(const std::string& preferredLanguages)
{
    // Without a ";" find returns npos, and substr then takes the whole list as the first entry.
    std::string first = preferredLanguages.substr(0, preferredLanguages.find(';'));
    platform::LanguageTag tag(first.c_str());
    const char* language = tag.language().c_str();
    const char* script = tag.script().c_str();
    std::string code = language ? language : "";
    if (script && *script)
        code += std::string("-") + script;
    if (code == "zh-Hant")
        return "zh-TW";
    if (code == "zh-Hans")
        return "zh-CN";
    static const char* const kKept[] = { "en", "ja", "fr", "de", "ko", "es", "it", "pt", "ru", "sv", "pl", "hu", "cs", "tr",
        "fi", "da", "no", "nl" };
    // The whole code must match, so a kept language that carries a script, such as "en-Latn", ends
    // as "xu".
    for (const char* kept : kKept)
        if (code == kept)
            return code;
    return "xu";
}

DeviceDescription describeDevice(int contentVersion, const DeviceFacts& facts)
{
    DeviceDescription d;
    d.manufacturer = contentVersion > 8 ? "Mirel iOS" : "Tessaranta iOS";
    // The product is truncated to whole pixels; the default facts give 2 * 320 = 640 by 2 * 568 =
    // 1136.
    d.screenWidth = uint32_t(facts.shellScale * facts.boundsWidth);
    d.screenHeight = uint32_t(facts.shellScale * facts.boundsHeight);
    d.os = osDescription(facts.systemName, facts.systemVersion, facts.machine, false);
    d.language = contentLanguageCode(facts.preferredLanguages);
    // atoi stops at the dot, so "9.3" counts as system 9, and the default facts then give 326.
    d.screenDPI = screenDPI(std::atoi(facts.systemVersion.c_str()), facts.pad, facts.shellScale, facts.screenScale);
    return d;
}

std::string capabilitiesQuery(int contentVersion, const DeviceFacts& facts)
{
    DeviceDescription d = describeDevice(contentVersion, facts);
    auto flag = [](bool on) { return on ? "true" : "false"; };
    std::string query = "&M=" + d.manufacturer + "&R=" + std::to_string(d.screenWidth) + "x" + std::to_string(d.screenHeight)
        + "&COL=" + d.screenColor + "&AR=" + std::to_string(d.pixelAspectRatio) + "&OS=" + d.os + "&ARCH="
        + d.cpuArchitecture + "&L=" + d.language + "&IME=" + flag(d.hasIME) + "&PR32=" + flag(d.supports32BitProcesses)
        + "&PR64=" + flag(d.supports64BitProcesses) + "&LS=" + facts.preferredLanguages;
    std::string out;
    // Only blanks are replaced, so the system text "iPhone OS 9.3" appears as "iPhone%20OS%209.3",
    // while the "&" and "=" that structure the query stay intact.
    for (char c : query)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

} // namespace shell
