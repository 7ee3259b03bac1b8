// qrishell --print-descriptor [--device pad] BUNDLE: prints the bundle's
// application descriptor, one accessor a line. A bad Info.plist gives one
// "descriptor: ..." line on standard error and exit status 1.

#include "shell/app/DescriptorText.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    bool print = false, pad = false;
    const char* bundle = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--print-descriptor")) {
            print = true;
        } else if (!std::strcmp(argv[i], "--device") && i + 1 < argc && !std::strcmp(argv[i + 1], "pad")) {
            pad = true;
            ++i;
        } else if (argv[i][0] != '-' && !bundle) {
            bundle = argv[i];
        } else {
            bundle = nullptr;
            print = false;
            break;
        }
    }
    if (!print || !bundle) {
        std::fprintf(stderr, "usage: qrishell --print-descriptor [--device pad] BUNDLE\n");
        return 2;
    }
    std::string path = bundle;
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
        name.resize(name.size() - 4);
    shell::CTAppDescriptor descriptor;
    shell::PropertyListError error;
    if (!descriptor.load(path, name, shell::standInDevice(pad), error)) {
        std::fprintf(stderr, "%s\n", shell::describePropertyListError(error).c_str());
        return 1;
    }
    for (const std::string& line : shell::descriptorLines(descriptor))
        std::printf("%s\n", line.c_str());
    return 0;
}
