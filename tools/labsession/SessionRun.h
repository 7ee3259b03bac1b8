#pragma once
// One start of the lab bundle as qrishell runs it (the shell's application
// controller, headless on the manual clock), watched frame by frame: the
// wall-clock time before the first frame and of each frame (the input lines
// due, the player's tick and its paint), the frames on which the document
// saved and what its save step took on them, and the lab as it shows itself
// after each frame (lab/shell/session/VesselReadings.h).

#include "lab/shell/session/VesselReadings.h"
#include "shell/app/CTAppController.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lab::session {

struct StartFigures {
    int status = 0;                     // the run's exit status
    double startMs = 0;                 // from the start of the run to the first frame's tick
    std::vector<double> frameMs;        // each frame played, in order
    std::vector<int> saveFrames;        // the frames whose update saved the vessel
    std::vector<double> saveStepMs;     // the document's save step on each of those frames
    std::string readingError;           // the first reading that failed, empty when none
    VesselReading first;                // after frame 0
    VesselReading restoredAt;           // after the first frame on which the saver's Load had run
    int restoredFrame = -1;             // that frame; -1 when Load never ran
    VesselReading last;                 // after the last frame

    // The mean over every frame, the first (which completes the start) too;
    // 0 without frames.
    double meanMs() const;
    // The slowest frame; -1 when there is none.
    int worstFrame() const;
    // The time that 'share' (0 to 1) of the frames stay within (the nearest
    // rank); 0 when there is none.
    double percentileMs(double share) const;
    // The frames over 'budgetMs'.
    int framesOver(double budgetMs) const;
    // The longest save step; 0 when nothing was saved.
    double worstSaveStepMs() const;
};

// A headless start of 'bundle' replaying 'input' over 'sandbox' for at
// most 'frames' frames with seed 5 and 'workers' render workers.
shell::ShellOptions headlessStart(std::string bundle, std::string input, std::string sandbox, int frames, int32_t workers);

// Runs 'options' (its observer is replaced) with the content's trace lines
// on 'trace' and the runtime's errors on 'errors'; with 'readings', one
// line per frame: "<frame> <reading>" (no clock in it: two runs give the
// same lines).
StartFigures runStart(shell::ShellOptions options, FILE* trace, FILE* errors, FILE* readings);

// The session's one summary line: the first start's start ms, frames,
// mean, 99th percentile and worst ms, the frames over the budget, the first
// save's frame and ms and the longest save step, the budget, the reactions
// seen, and what the second start restored.
std::string summaryLine(const StartFigures& session, const StartFigures& restart);

inline constexpr double kFrameBudgetMs = 1000.0 / 60;

} // namespace lab::session
