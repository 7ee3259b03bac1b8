// layercheck RULES ROOT: prints every quoted include below ROOT that runs
// from a layer to one it does not build on (LayerRules.h has the rules
// format). Exit status: 0 none, 1 some, 2 unreadable rules, 64 usage.

#include "tools/layercheck/IncludeScan.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    using namespace qorex::layercheck;
    if (argc != 3) {
        std::fputs("usage: layercheck RULES ROOT\n", stderr);
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "layercheck: cannot read %s\n", argv[1]);
        return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    std::optional<LayerRules> rules = LayerRules::parse(text, error);
    if (!rules) {
        std::fprintf(stderr, "layercheck: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    std::vector<Violation> found = scanTree(*rules, argv[2]);
    for (const Violation& v : found)
        std::printf("%s\n", describe(v).c_str());
    if (!found.empty())
        std::fprintf(stderr, "layercheck: %zu include(s) run up a layer\n", found.size());
    return found.empty() ? 0 : 1;
}
