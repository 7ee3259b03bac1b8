/*
 * Builds the source of one renderer program from its textual key. Both halves of the key are read
 * as 32-bit words, writeProgramText fills a translator from them, and the sources and bindings are
 * then read back from that translator. A bad key, fetch or kind returns an empty string with error
 * set.
 */
#include "tools/glprobe/ProgramProbe.h"

#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/gpu/renderer/GpuProgramText.h"

#include <charconv>

namespace glprobe {
namespace {

bool parseHex(std::string_view text, uint32_t& out)
{
    if (text.starts_with("0x"))
        text.remove_prefix(2);
    // from_chars knows no "0x" and stops at the first character that is no digit, so the end is
    // compared to refuse "12g". More than 32 bits is an error too.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return ec == std::errc {} && end == text.data() + text.size() && !text.empty();
}

} // namespace

std::string programText(const std::string& key, const std::string& fetch, std::string& error)
{
    const size_t colon = key.find(':');
    uint32_t kind = 0;
    uint32_t variant = 0;
    // "10000:00030000" gives kind 0x10000 and variant 0x30000. A second colon fails as a digit.
    if (colon == std::string::npos || !parseHex(std::string_view(key).substr(0, colon), kind)
        || !parseHex(std::string_view(key).substr(colon + 1), variant)) {
        error = "'" + key + "' is not KIND:VARIANT in hexadecimal";
        return {};
    }
    render::gpu::GpuProgramTextOptions options;
    if (fetch == "nv")
        options.fetch = render::gpu::FramebufferFetch::Nv;
    else if (fetch == "ext")
        options.fetch = render::gpu::FramebufferFetch::Ext;
    else if (fetch != "none") {
        error = "unknown fetch '" + fetch + "' (none, nv, ext)";
        return {};
    }
    render::TshlGlslTranslator builder(nullptr);
    if (!render::gpu::writeProgramText(builder, kind, variant, options)) {
        error = "no program has kind " + key.substr(0, colon);
        return {};
    }
    // Attributes are listed number first, samplers name first.
    std::string out = "// vertex\n" + builder.source(0) + "\n// fragment\n" + builder.source(1) + "\n// attributes";
    for (const render::GlslBinding& binding : builder.attributeBindings())
        out += " " + std::to_string(binding.value) + "=" + binding.name;
    out += "\n// samplers";
    for (const render::GlslBinding& binding : builder.uniformBindings())
        out += " " + binding.name + "=" + std::to_string(binding.value);
    return out + "\n";
}

} // namespace glprobe
