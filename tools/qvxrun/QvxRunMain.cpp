#include "base/vmpi/VMPILog.h"
#include "tools/qvxrun/QvxRunner.h"

#include <cstdio>

int main(int argc, char** argv)
{
    coreplayer::QvxRunOptions options;
    std::string error;
    if (!coreplayer::parseQvxRunOptions(argc, argv, options, error)) {
        fprintf(stderr, "qvxrun: %s\nusage: qvxrun [--rate FPS] [--frames N] [--url URL] [--version V] [--start-ms MS] [--sandbox DIR]\n              [--size WxH] [--background RRGGBB] [--ppm DIR] [--window]\n",
            error.c_str());
        return 2;
    }
    // Standard output carries the frame lines only; the runtime's own log goes to standard error.
    VMPI_setLogCallback([](const char* text) { fputs(text, stderr); });
    return coreplayer::runQvx(options, stdout);
}
