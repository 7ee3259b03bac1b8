// qvxwrite <in.qvxs> <out.qvx> [--body=plain|zlib|lzma] [--version=N]
#include "tools/qvx/QvxText.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: qvxwrite <in.qvxs> <out.qvx> [--body=plain|zlib|lzma] [--version=N]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input;
    std::string output;
    qvx::Body body = qvx::Body::Plain;
    int version = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--body=", 0) == 0) {
            std::string kind = arg.substr(7);
            if (kind == "plain")
                body = qvx::Body::Plain;
            else if (kind == "zlib")
                body = qvx::Body::Zlib;
            else if (kind == "lzma")
                body = qvx::Body::Lzma;
            else
                return usage();
        } else if (arg.rfind("--version=", 0) == 0) {
            char* end = nullptr;
            long v = std::strtol(arg.c_str() + 10, &end, 10);
            if (*end || v < 1 || v > 255)
                return usage();
            version = int(v);
        } else if (input.empty()) {
            input = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            return usage();
        }
    }
    if (input.empty() || output.empty())
        return usage();
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "qvxwrite: cannot read " << input << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        qvx::TextMovie movie = qvx::readMovieText(text.str());
        if (version > 0)
            movie.writer.setVersion(uint8_t(version));
        movie.options.body = body;
        std::vector<uint8_t> bytes = movie.writer.finish(movie.options);
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << "qvxwrite: cannot write " << output << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << input << ":" << e.what() << "\n";
        return 1;
    }
    return 0;
}
