/*
 * Turns capability settings from text into an override, and a platform's capabilities into a text
 * report. The parser walks comma-separated pairs, writes each value straight into the override and
 * stops at the first pair it can't accept. The report goes the other way: it prints the capability
 * fields, then the detected modes and the sample mode tables, and finally runs the configuration
 * chooser with wants taken from those same capabilities. Small helpers check numbers and flags
 * strictly, so trailing characters are refused.
 */
#include "render/gpu/context/CapabilityText.h"

#include <charconv>
#include <cstdio>

namespace render {

namespace {

bool readInt(std::string_view text, int32_t& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text has to be consumed: "12" passes, while "12x", an empty text and a number too
    // large for 32 bits fail. For "12x", out has already received 12 when false is returned.
    return error == std::errc() && end == text.data() + text.size();
}

bool readFlag(std::string_view text, std::optional<bool>& out)
{
    // Other text leaves out untouched, so an optional that was unset stays distinct from one set
    // to false.
    if (text != "0" && text != "1")
        return false;
    out = text == "1";
    return true;
}

// The '+'-separated parts of a value joined by 'separator'.
std::string joinedParts(std::string_view value, char separator)
{
    std::string joined;
    for (const std::string_view part : splitParts(value, '+')) {
        // "A+B" with a comma gives "A,B". The test is on the text built so far, so no separator is
        // written at the front.
        if (!joined.empty())
            joined += separator;
        joined += part;
    }
    return joined;
}

std::string modeText(const SampleMode& mode)
{
    char text[96];
    // snprintf is bounded by the buffer, so an overlong line is cut at 95 characters rather than
    // overrunning it.
    std::snprintf(text, sizeof text, "level %d samples %d coverage %d supersample %d%s", mode.level, mode.colorSamples,
                  mode.coverageSamples, mode.supersampleFactor, mode.coverageBuffer ? " coverage-buffer" : "");
    return text;
}

} // namespace

bool parseCapabilityOverride(std::string_view text, CapabilityOverride& out, std::string& error)
{
    // Values are stored as they are read. A repeated key overwrites the earlier value, and after a
    // failure the pairs before the bad one remain in out.
    for (const std::string_view pair : splitParts(text, ',')) {
        const size_t equals = pair.find('=');
        // Without an equals sign, substr takes the whole pair as the key; the check below rejects
        // it before the key is used. Only the first equals sign splits, so later ones belong to
        // the value.
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        if (equals == std::string_view::npos) {
            error = "bad capability '" + std::string(pair) + "' (key=value)";
            return false;
        }
        bool ok = true;
        if (key == "version") {
            const size_t dot = value.find('.');
            // "3.1" gives major 3 and minor 1. "3" fails for want of a dot, "0.5" because the
            // major has to be positive, and "3.1.2" because "1.2" isn't an integer. The dot is
            // tested first, as the substr calls depend on it.
            ok = dot != std::string_view::npos && readInt(value.substr(0, dot), out.maxMajorVersion)
                && readInt(value.substr(dot + 1), out.maxMinorVersion) && out.maxMajorVersion > 0 && out.maxMinorVersion >= 0;
        } else if (key == "mask") {
            // The override text uses the comma between pairs, so lists arrive joined by plus signs
            // and are converted here: commas for the mask, spaces for the added extensions.
            out.extensionMask = joinedParts(value, ',');
        } else if (key == "add") {
            out.extraExtensions = joinedParts(value, ' ');
        } else if (key == "pow2") {
            ok = readFlag(value, out.powerOfTwoTextures);
        } else if (key == "max") {
            ok = readInt(value, out.maxSize) && out.maxSize > 0;
        } else if (key == "stencilclip") {
            ok = readFlag(value, out.stencilClipping);
        } else if (key == "supersampling") {
            ok = readFlag(value, out.supersampling);
        } else if (key == "offscreenms") {
            ok = readFlag(value, out.offscreenMultisampling);
        } else {
            error = "unknown capability '" + std::string(key) + "' (version, mask, add, max, pow2, stencilclip, supersampling, offscreenms)";
            return false;
        }
        if (!ok) {
            error = "bad capability '" + std::string(pair) + "'";
            return false;
        }
    }
    return true;
}

std::string describeCapabilities(GlPlatformContext& platform)
{
    const GlCapabilities& c = platform.caps();
    std::string out;
    // Values pass through long long, so boolean fields print as 0 or 1.
    auto line = [&](const char* name, long long value) { out += std::string(name) + " " + std::to_string(value) + "\n"; };
    char version[32];
    std::snprintf(version, sizeof version, "%d.%d", c.majorVersion, c.minorVersion);
    out += std::string("version ") + version + "\n";
    line("vendor", c.vendorId);
    line("api-level", c.apiLevel);
    line("highest-level", c.highestLevel);
    line("max-size", c.maxSize);
    line("exact-color", c.exactColor);
    line("exact-alpha", c.exactAlpha);
    line("screen-multisampling", c.screenMultisampling);
    line("screen-coverage", c.screenCoverage);
    line("offscreen-multisampling", c.offscreenMultisampling);
    line("offscreen-coverage", c.offscreenCoverage);
    line("supersampling", c.supersampling);
    line("prefer-16bit-textures", c.prefer16BitTextures);
    line("prefer-16bit-color", c.prefer16BitColor);
    line("textures-as-attachments", c.texturesAsAttachments);
    line("power-of-two-textures", c.powerOfTwoTextures);
    line("reset-state-at-frame-start", c.resetStateAtFrameStart);
    line("packed-depth-stencil", c.packedDepthStencil);
    line("retained-backing", c.retainedBacking);
    line("stencil-clipping", c.stencilClipping);
    line("stencil-clear-at-frame-start", c.stencilClearAtFrameStart);
    char clear[16];
    // Eight digits with leading zeros: 0xFF prints as 000000FF.
    std::snprintf(clear, sizeof clear, "%08X", c.defaultClearColor);
    out += std::string("default-clear-color ") + clear + "\n";
    line("direct-screen-clear", c.directScreenClear);
    line("texture2DProj", c.texture2DProj);
    line("unpack-subimage", c.unpackSubimage);
    line("framebuffer-object", c.framebufferObject);
    line("framebuffer-object-not-oes", c.framebufferObjectNotOes);
    line("framebuffer-blit", c.framebufferBlit);
    line("framebuffer-multisample", c.framebufferMultisample);
    line("framebuffer-multisample-coverage", c.framebufferMultisampleCoverage);
    line("coverage-sample", c.coverageSample);
    line("s3tc-update", c.s3tcUpdate);
    line("framebuffer-fetch", c.framebufferFetch);
    line("bgra", c.bgra);
    line("bgra8888", c.bgra8888);
    line("discard-framebuffer", c.discardFramebuffer);
    out += "modes";
    // A mode with fewer than 2 colour and fewer than 2 coverage samples prints as plain, others as
    // their colour sample count. Modes of 0 and 4 samples give "modes plain 4".
    for (const SampleMode& mode : platform.detectedModes())
        out += mode.colorSamples < 2 && mode.coverageSamples < 2 ? " plain" : " " + std::to_string(mode.colorSamples);
    out += "\n";
    // Indexed by the sample kind, so the names have to stay in the order of the constants.
    const char* kinds[] = { "offscreen", "screen" };
    for (int32_t kind = kSampleOffscreen; kind <= kSampleScreen; ++kind) {
        for (int32_t level = 0; level < kSampleLevels; ++level)
            out += std::string(kinds[kind]) + "[" + std::to_string(level) + "] " + modeText(platform.sampleModeTable().at(kind, level)) + "\n";
    }
    // Fields not assigned below keep the defaults of ConfigWants, the colour depths among them.
    ConfigWants wants;
    wants.gpuMode = true;
    wants.exactColor = c.exactColor;
    wants.exactAlpha = c.exactAlpha;
    wants.multisampling = c.screenMultisampling;
    wants.sizeFactor = c.screenCoverage;
    wants.retainedBacking = c.retainedBacking;
    const auto list = platform.configurations(0);
    // Both ends are included, so a highest level of 2 gives three lines. A value of -1 means that
    // no configuration was accepted.
    for (int32_t level = 0; level <= c.highestLevel; ++level)
        out += "configuration[" + std::to_string(level) + "] " + std::to_string(chooseDrawableConfig(list, level, false, wants)) + "\n";
    // The final pass asks for no stencil or depth unless depthAndStencil is set, so its choice can
    // differ from that of level 0 above.
    out += "configuration[final] " + std::to_string(chooseDrawableConfig(list, 0, true, wants)) + "\n";
    return out;
}

} // namespace render
