// Writes the verifier fuzzer's seeds into the directory given: the frame
// sizes, a handler byte and the code of small valid methods.

#include "tools/tvx/Assembler.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    using namespace qorex;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    // Adjacent literals join into one string, so only the commas separate the five methods;
    // dropping one would merge two methods into a single seed.
    const char* methods[] = {
        "getlocal0\npushscope\nfindpropstrict \"f\"\npushbyte 3\ncallproperty \"f\", 1\nsetlocal1\nreturnvoid",
        "pushbyte 0\nsetlocal1\njump test\nbody:\nlabel\ngetlocal1\nincrement_i\nsetlocal1\ntest:\ngetlocal1\n"
        "pushbyte 10\niflt body\nreturnvoid",
        "getlocal0\npushscope\ngetlocal0\ngetslot 1\nconvert_s\npushstring \"a\"\nadd\npop\ngetlocal0\npushbyte 1\n"
        "setslot 1\nreturnvoid",
        "getlocal0\npushscope\npushbyte 1\nlookupswitch d, [a, d]\na:\npushnull\npop\nd:\nnewarray 0\ncoerce_a\n"
        "getlex \"C\"\npop\npop\nreturnvoid",
        "getlocal0\npushwith\ngetlocal1\nconvert_i\ngetlocal2\nhasnext2 1, 2\npop\npopscope\nnewfunction g\npop\nreturnvoid",
    };
    int n = 0;
    for (const char* code : methods) {
        // Every source declares g with a body, which gives newfunction g in the last method its
        // target. The body of main is written first because bodies[0] is taken below as the code
        // to save.
        std::string source = std::string(".method main\n.method g\n.body main max_stack=4 local_count=4 init_scope_depth=0 "
                                         "max_scope_depth=3\n") + code + "\n.body g max_stack=1 local_count=1 "
                             "init_scope_depth=0 max_scope_depth=1\nreturnvoid\n.script main\n";
        tvx::AssemblyResult assembled = tvx::assemble(source);
        if (!assembled.ok()) {
            std::fprintf(stderr, "seed %d: %s\n", n, assembled.error.c_str());
            return 1;
        }
        const std::vector<uint8_t>& bytes = assembled.block.bodies[0].code;
        // The name uses n before the increment and the header uses it after, so method0 carries 1
        // as its last header byte and method4 carries 5.
        std::ofstream out(std::string(argv[1]) + "/method" + std::to_string(n++), std::ios::binary);
        // Four raw bytes go in front of the code with no length field, so the code runs to the end
        // of the file.
        const char header[] = {4, 3, 3, char(n)};
        out.write(header, sizeof header);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            return 1;
    }
    return 0;
}
