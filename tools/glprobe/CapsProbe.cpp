/*
 * Reports what a newly made GL context offers. The override text is parsed first, a context is
 * then initialised against a drawable of fixed description, and the two driver strings are
 * followed by the text of describeCapabilities. Every failure returns an empty string with its
 * reason in error.
 */
#include "tools/glprobe/CapsProbe.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/CapabilityText.h"
#include "render/gpu/context/LinuxGlPlatformContext.h"

namespace glprobe {

namespace {

// The phone's stage view in render mode "gpu".
class ProbeDrawable final : public render::DrawableDescriptionHost {
public:
    bool describeDrawable(render::DrawableDescription& out) override
    {
        out.width = 640;
        out.height = 1136;
        out.presentFlag = 1;
        out.retainedBacking = out.screenMultisampling = out.screenCoverage = 1;
        return true;
    }
};

} // namespace

std::string probeCapabilities(const std::string& caps, std::string& error)
{
    render::CapabilityOverride limits;
    if (!render::parseCapabilityOverride(caps, limits, error))
        return {};
    ProbeDrawable drawable;
    // The context is given the drawable's address; declared first, the drawable is destroyed last.
    render::LinuxGlPlatformContext platform(&drawable);
    platform.setCapabilityOverride(limits);
    render::DrawableDescription description;
    if (!platform.init(description)) {
        error = platform.error().empty() ? "the GL platform context cannot be made" : platform.error();
        return {};
    }
    const char* renderer = reinterpret_cast<const char*>(eagl::gl().glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(eagl::gl().glGetString(GL_VERSION));
    // A null string prints as an empty value. The labels keep a successful report from ever being
    // empty, which runTool takes for failure.
    std::string out = std::string("gl-version ") + (version ? version : "") + "\n";
    out += std::string("gl-renderer ") + (renderer ? renderer : "") + "\n";
    return out + render::describeCapabilities(platform);
}

} // namespace glprobe
