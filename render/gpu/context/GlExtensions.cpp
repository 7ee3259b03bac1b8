/*
 * Turns the strings a GL driver reports into numbers and indexes that code can branch on. The
 * vendor prefix found by extensionIndex can be handed to entryPointName, so an entry point gets
 * the same suffix as the extension that offered it. Nothing here keeps state or calls GL, and
 * split parts are views that live only as long as the caller's text.
 */
#include "render/gpu/context/GlExtensions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace render {

namespace {

// Indexed by ExtensionIndex, so the order must follow the enum; absent and core both hold an empty
// prefix.
constexpr const char* kPrefixes[] = { "", "", "ARB", "OES", "EXT", "NV", "APPLE" };

// The cast matters because std::isdigit is undefined for negative values, which a plain char may
// hold.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

ExtensionIndex extensionIndex(std::string_view extensions, std::string_view feature)
{
    for (int index = kExtArb; index <= kExtApple; ++index) {
        std::string name = std::string("GL_") + kPrefixes[index] + "_" + std::string(feature);
        if (extensions.find(name) != std::string_view::npos)
            return ExtensionIndex(index);
    }
    return kExtAbsent;
}

bool extensionListed(const char* extensions, std::string_view name)
{
    return extensions && extensionListed(std::string_view(extensions), name);
}

bool extensionListed(std::string_view list, std::string_view name)
{
    if (name.empty())
        return false;
    // A hit inside a longer name is passed over and the search resumes one character on:
    // "GL_EXT_bgra_x" does not satisfy "GL_EXT_bgra", but a later "GL_EXT_bgra" does.
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        const size_t end = at + name.size();
        if (end == list.size() || list[end] == ' ')
            return true;
    }
    return false;
}

std::string entryPointName(std::string_view base, ExtensionIndex index)
{
    if (index == kExtAbsent || index > kExtApple)
        return {};
    return std::string(base) + kPrefixes[index];
}

bool parseGlVersion(std::string_view version, int32_t& major, int32_t& minor)
{
    major = minor = 0;
    for (size_t dot = version.find('.'); dot != std::string_view::npos; dot = version.find('.', dot + 1)) {
        if (dot == 0 || dot + 1 >= version.size() || !isDigit(version[dot - 1]) || !isDigit(version[dot + 1]))
            continue;
        int32_t scale = 1;
        // Reads leftwards from the dot with growing place value, so "12.4" gives 2 and then 10
        // more; the bound on scale stops after six digits, before int32_t could overflow.
        for (size_t at = dot; at > 0 && isDigit(version[at - 1]) && scale <= 100000; --at, scale *= 10)
            major += (version[at - 1] - '0') * scale;
        for (size_t at = dot + 1; at < version.size() && isDigit(version[at]) && minor < 100000; ++at)
            minor = minor * 10 + (version[at] - '0');
        return true;
    }
    return false;
}

int32_t gpuVendorId(const char* vendor)
{
    if (!vendor)
        return 1;
    if (std::strstr(vendor, "NVIDIA"))
        return 2;
    if (std::strstr(vendor, "Qualcomm"))
        return 3;
    if (std::strstr(vendor, "Imagination Technologies") || std::strstr(vendor, "Apple Computer, Inc.")
        || std::strstr(vendor, "QNX Software Systems"))
        return 4;
    if (std::strstr(vendor, "ARM"))
        return 5;
    return 1;
}

std::vector<std::string_view> splitParts(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(separator, at);
        if (end == std::string_view::npos)
            end = text.size();
        // Two separators in a row give no part, which maskExtensions relies on: an empty piece
        // would occur in every name and mask them all.
        if (end > at)
            parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::string maskExtensions(std::string_view extensions, std::string_view mask)
{
    const std::vector<std::string_view> pieces = splitParts(mask, ',');
    std::string kept;
    for (const std::string_view name : splitParts(extensions, ' ')) {
        const bool masked = std::any_of(pieces.begin(), pieces.end(),
                                        [&](std::string_view piece) { return name.find(piece) != std::string_view::npos; });
        if (masked)
            continue;
        if (!kept.empty())
            kept += ' ';
        kept += name;
    }
    return kept;
}

} // namespace render
