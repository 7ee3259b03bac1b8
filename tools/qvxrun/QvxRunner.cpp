#include "tools/qvxrun/QvxRunner.h"

#include "base/Clock.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "player/core/platform/LinuxPlayer.h"
#include "player/core/seam/PlayerGlobals.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace coreplayer {

namespace {

bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    if (!*text || *end || errno || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

}

bool parseQvxRunOptions(int argc, char** argv, QvxRunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc) {
            error = "missing value for " + name;
            return false;
        }
        const char* value = argv[++i];
        double number = 0;
        bool numeric = parseNumber(value, number);
        if (name == "--url") {
            options.url = value;
        } else if (name == "--rate" && numeric && number >= 0 && number <= 65535) {
            options.rate = number;
        } else if (name == "--frames" && numeric && number >= 0 && number <= 10000000 && number == std::floor(number)) {
            options.frames = int(number);
        } else if (name == "--version" && numeric && number >= 1 && number <= 255 && number == std::floor(number)) {
            options.version = int(number);
        } else if (name == "--start-ms" && numeric && number >= 0 && number <= 1e15 && number == std::floor(number)) {
            options.startMs = uint64_t(number);
        } else {
            error = "bad option: " + name + " " + value;
            return false;
        }
    }
    return true;
}

int runQvx(const QvxRunOptions& options, FILE* out)
{
    KKgc::GCHeap::init();
    int status = 0;
    {
        base::ManualClock clock(0);
        PlayerGlobals globals(clock);
        clock.setNanos(options.startMs * 1000000);
        auto* player = new LinuxPlayer(&globals, new KKgc::GC(KKgc::GCHeap::instance()), nullptr, true);
        RootMovie& movie = player->rootMovie();
        movie.frameRate = options.rate;
        movie.url = options.url;
        movie.version = options.version;
        int printed = 0;
        player->frameObserver = [&](LinuxPlayer& p) {
            ++printed;
            fprintf(out, "t=%.6f timer=%d frame=%d dirty=%d\n", double(clock.nowNanos()) / 1e6, p.getTimer(),
                p.framesRun(), p.dirtyRectCount());
        };
        player->setMovieStarted(true);
        player->startMovieClock();
        // A tick per scheduled frame; a tick that runs no frame (it never
        // should on this clock) is bounded.
        for (int ticks = 0; printed < options.frames; ++ticks) {
            if (ticks > 2 * options.frames + 2) {
                status = 1;
                break;
            }
            clock.setNanos(uint64_t(std::llrint(player->nextFrameTime() * 1e6)));
            player->tick();
        }
        delete player;
    }
    KKgc::GCHeap::destroy();
    return status;
}

} // namespace coreplayer
