#include "tools/qvxrun/QvxRunner.h"

#include <cstdio>

int main(int argc, char** argv)
{
    coreplayer::QvxRunOptions options;
    std::string error;
    if (!coreplayer::parseQvxRunOptions(argc, argv, options, error)) {
        fprintf(stderr, "qvxrun: %s\nusage: qvxrun [--rate FPS] [--frames N] [--url URL] [--version V] [--start-ms MS]\n",
            error.c_str());
        return 2;
    }
    return coreplayer::runQvx(options, stdout);
}
