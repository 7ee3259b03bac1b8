// qvxdump <file.qvx> [--piece=N] [--content-type=TYPE]
#include "tools/qvx/qvxdump/MovieDump.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string path;
    qvxdump::DumpOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--piece=", 0) == 0) {
            options.pieceSize = std::stoul(arg.substr(8));
        } else if (arg.rfind("--content-type=", 0) == 0) {
            options.contentType = arg.substr(15);
        } else if (path.empty()) {
            path = arg;
        } else {
            std::cerr << "usage: qvxdump <file.qvx> [--piece=N] [--content-type=TYPE]\n";
            return 2;
        }
    }
    if (path.empty()) {
        std::cerr << "usage: qvxdump <file.qvx> [--piece=N] [--content-type=TYPE]\n";
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "qvxdump: cannot read " << path << "\n";
        return 1;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string dump = qvxdump::dumpMovie(file, options);
    std::cout << dump;
    return dump.rfind("error:", 0) == 0 || dump.find("\nerror:") != std::string::npos ? 1 : 0;
}
