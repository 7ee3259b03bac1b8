#pragma once
// One start of the lab bundle as qrishell runs it (the shell's application
// controller, headless on the manual clock), watched frame by frame: the
// wall-clock time of each frame (the input lines due, the player's tick
// and its paint), the frames on which the document saved, and the lab as
// it shows itself after each frame (lab/shell/session/VesselReadings.h).

#include "lab/shell/session/VesselReadings.h"
#include "shell/app/CTAppController.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lab::session {

struct StartFigures {
    int status = 0;                     // the run's exit status
    std::vector<double> frameMs;        // each frame played, in order
    std::vector<int> saveFrames;        // the frames whose update saved the vessel
    std::string readingError;           // the first reading that failed, empty when none
    VesselReading first;                // after frame 0
    VesselReading restoredAt;           // after the first frame on which the saver's Load had run
    int restoredFrame = -1;             // that frame; -1 when Load never ran
    VesselReading last;                 // after the last frame

    // The mean over the frames after the first, which loads the movie.
    double meanMs() const;
    // The slowest frame after the first; -1 when there is none.
    int worstFrame() const;
    // The time that 'share' (0 to 1) of the frames after the first stay
    // within (the nearest rank); 0 when there is none.
    double percentileMs(double share) const;
};

// Runs 'options' (its observer is replaced) with the content's trace lines
// on 'trace' and the runtime's errors on 'errors'; with 'readings', one
// line per frame: "<frame> <ms> <reading>".
StartFigures runStart(shell::ShellOptions options, FILE* trace, FILE* errors, FILE* readings);

// The session's one summary line: the first start's frames, mean, 99th
// percentile and worst ms, the first save's frame and ms, the budget, the reactions seen,
// and what the second start restored.
std::string summaryLine(const StartFigures& session, const StartFigures& restart);

inline constexpr double kFrameBudgetMs = 1000.0 / 60;

} // namespace lab::session
