#include "base/vmpi/VMPILog.h"
#include "tools/qvxrun/MovieRun.h"
#include "tools/qvxrun/QvxRunner.h"
#include "scriptblocks/demo/DemoBlockIds.h"
#include "scriptblocks/docclass/DocclassBlockIds.h"
#include "scriptblocks/docparts/DocpartsBlockIds.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // The code of the example movies (examples/movies) and of the demo (examples/demo) is built in.
    qorex::ScopedCompiledBlock examples(&qorex::scriptblocks::docclass::descriptor);
    qorex::ScopedCompiledBlock parts(&qorex::scriptblocks::docparts::descriptor);
    qorex::ScopedCompiledBlock demo(&qorex::scriptblocks::demo::descriptor);
    // A first argument that is not an option names a movie to load and run.
    if (argc > 1 && argv[1][0] != '-') {
        coreplayer::MovieRunOptions movie;
        std::string error;
        if (!coreplayer::parseMovieRunOptions(argc, argv, movie, error)) {
            fprintf(stderr, "qvxrun: %s\nusage: qvxrun MOVIE [--piece N] [--frames N] [--trace load,timeline,text] [--url URL]\n"
                            "              [--header 'Name: value']... [--sandbox DIR] [--ppm DIR] [--png DIR] [--scene DIR] [--snapshots N,N,...]\n"
                            "              [--input FILE] [--window] [--summary] [--workers N] [--audio sdl|null|FILE.wav]\n", error.c_str());
            return 2;
        }
        VMPI_setLogCallback([](const char* text) { fputs(text, stderr); });
        return coreplayer::runMovie(movie, stdout);
    }
    coreplayer::QvxRunOptions options;
    std::string error;
    if (!coreplayer::parseQvxRunOptions(argc, argv, options, error)) {
        fprintf(stderr, "qvxrun: %s\nusage: qvxrun [--rate FPS] [--frames N] [--url URL] [--version V] [--start-ms MS] [--sandbox DIR]\n              [--size WxH] [--background RRGGBB] [--ppm DIR] [--png DIR] [--snapshots N,N,...] [--window]\n              [--audio sdl|null|FILE.wav]\n",
            error.c_str());
        return 2;
    }
    // Standard output carries the frame lines only; the runtime's own log goes to standard error.
    VMPI_setLogCallback([](const char* text) { fputs(text, stderr); });
    return coreplayer::runQvx(options, stdout);
}
