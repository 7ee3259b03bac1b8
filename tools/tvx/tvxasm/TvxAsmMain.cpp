// tvxasm <input> <output>: assembles a TVX assembler file into block bytes.
// Errors go to standard error as "<input>: line N: message"; exit status 1.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: tvxasm <input.tasm> <output.tvx>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open for reading\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        std::cerr << argv[1] << ": read failed\n";
        return 1;
    }
    qorex::tvx::AssemblyResult result = qorex::tvx::assemble(text.str());
    if (!result.ok()) {
        std::cerr << argv[1] << ": " << result.error << "\n";
        return 1;
    }
    std::vector<uint8_t> bytes = qorex::tvx::writeBlock(result.block);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": write failed\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
