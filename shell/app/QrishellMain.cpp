// qrishell --print-descriptor [--device phone|pad] BUNDLE: prints the
// bundle's application descriptor, one accessor a line. A bad Info.plist
// gives one "descriptor: ..." line on standard error and exit status 1.

#include "shell/app/DescriptorText.h"
#include "tools/support/ToolOptions.h"

#include <cstdio>
#include <string>

namespace {

using qorex::tools::OptionSpec;
using qorex::tools::ToolOptions;
using qorex::tools::ToolSpec;

constexpr OptionSpec kOptions[] = {
    { "print-descriptor", "", "print the bundle's application descriptor, one accessor a line" },
    { "device", "KIND", "the stand-in device: phone or pad (default phone)" },
};

constexpr ToolSpec kSpec {
    .name = "qrishell",
    .arguments = "BUNDLE",
    .about = "Reads an application bundle (Info.plist beside its content).",
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 1,
};

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    const std::optional<ToolOptions> options = ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    std::string device = "phone";
    if (!options->choice("device", { "phone", "pad" }, device, status))
        return status;
    if (!options->has("print-descriptor"))
        return qorex::tools::fail(kSpec.name, "only --print-descriptor is built so far: playing a bundle is not",
                                  qorex::tools::kExitUsage);
    std::string path = options->arguments()[0];
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
        name.resize(name.size() - 4);
    shell::CTAppDescriptor descriptor;
    shell::PropertyListError error;
    if (!descriptor.load(path, name, shell::standInDevice(device == "pad"), error)) {
        std::fprintf(stderr, "%s\n", shell::describePropertyListError(error).c_str());
        return 1;
    }
    for (const std::string& line : shell::descriptorLines(descriptor))
        std::printf("%s\n", line.c_str());
    return 0;
}
