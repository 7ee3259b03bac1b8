/*
 * Runs one start of the shell with an observer attached and turns what it sees into figures and a
 * summary line. runStart ties a Watch to a StartFigures, and while the controller runs, the step
 * callback adds up save time and frameEnded files it with the frame's time and reading. Both share
 * the Watch's running state, so frameBegins, the steps and frameEnded must come in that order for
 * each frame. summaryLine then reads two finished StartFigures, the second one just for what it
 * restored.
 */
#include "tools/labsession/SessionRun.h"

#include "lab/shell/main/FrameSteps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>

namespace lab::session {

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

class Watch final : public shell::ShellRunObserver {
public:
    // The clock starts here, before runStart builds the controller, so startMs includes the
    // controller's construction.
    Watch(StartFigures& figures, FILE* readings) : m_figures(figures), m_readings(readings), m_runBegan(Clock::now())
    {
        // The save step runs from "UpdateSaver" to the step after it.
        ::lab::main::setFrameStepObserver([this](std::string_view step) {
            const Clock::time_point now = Clock::now();
            // Adding rather than assigning lets several save steps within one frame sum up.
            if (m_inSaveStep)
                m_saveStepMs += msBetween(m_saveStepBegan, now);
            m_inSaveStep = step == "UpdateSaver";
            m_saveStepBegan = now;
        });
    }
    // The step callback holds this object's address, so it has to be removed before the object
    // goes. Copying is deleted for the same reason.
    ~Watch() override { ::lab::main::setFrameStepObserver({}); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void frameBegins(int) override
    {
        m_began = Clock::now();
        if (!m_ticked)
            m_figures.startMs = msBetween(m_runBegan, m_began);
        m_ticked = true;
    }

    void frameEnded(int frame, coreplayer::PlayerSession& session) override
    {
        const double ms = msBetween(m_began, Clock::now());
        // Stored before the reading, which can fail, so a failed reading leaves no gap and a frame
        // number counted from 0 remains an index into frameMs.
        m_figures.frameMs.push_back(ms);
        // A save step still open closed with the frame's update.
        m_inSaveStep = false;
        // Taken and zeroed ahead of the early return below, or a failed frame's save time would be
        // added to the next frame's.
        const double saveStepMs = m_saveStepMs;
        m_saveStepMs = 0;
        VesselReading reading;
        const std::string error = readVessel(session, reading);
        if (!error.empty()) {
            // The first error is kept. The previous save time also stays, so the next good reading
            // is compared with the last good one.
            if (m_figures.readingError.empty())
                m_figures.readingError = "frame " + std::to_string(frame) + ": " + error;
            return;
        }
        // The document counts its updates and saves on the one that reaches the period.
        if (m_seen && reading.document && reading.saveTime < m_previousSaveTime) {
            // A save shows as a fall in saveTime: readings of 58, 59 and 0 make the third frame a
            // save. The two lists grow together, so equal indexes mean the same save.
            m_figures.saveFrames.push_back(frame);
            m_figures.saveStepMs.push_back(saveStepMs);
        }
        if (frame == 0)
            m_figures.first = reading;
        if (reading.restored && m_figures.restoredFrame < 0) {
            m_figures.restoredFrame = frame;
            m_figures.restoredAt = reading;
        }
        // Updated after the comparison above, which needs the value of the frame before.
        m_previousSaveTime = reading.saveTime;
        m_seen = reading.document;
        if (m_readings)
            std::fprintf(m_readings, "%d %s\n", frame, describe(reading).c_str());
        // Moved last, since the lines above still read from it.
        m_figures.last = std::move(reading);
    }

private:
    StartFigures& m_figures;
    FILE* m_readings;
    const Clock::time_point m_runBegan;
    Clock::time_point m_began;
    Clock::time_point m_saveStepBegan;
    double m_saveStepMs = 0;
    double m_previousSaveTime = 0;
    bool m_ticked = false;
    bool m_inSaveStep = false;
    // Whether the last good reading had a document; without one there is no earlier saveTime to
    // compare with.
    bool m_seen = false;
};

std::string milliseconds(double ms, int decimals = 1)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, ms);
    return buffer;
}

} // namespace

double StartFigures::meanMs() const
{
    // The 0.0 makes the sum a double; an integer 0 would cut off the fraction at every addition.
    return frameMs.empty() ? 0 : std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / double(frameMs.size());
}

double StartFigures::percentileMs(double share) const
{
    if (frameMs.empty())
        return 0;
    std::vector<double> sorted(frameMs);
    // Ranks count from 1 and indexes from 0. With 50 frames and a share of 0.99, 49.5 rounds up to
    // rank 50, index 49, the slowest frame; a share of 0 gives index 0.
    const size_t rank = size_t(std::ceil(share * double(sorted.size())));
    const size_t at = std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1);
    // Partly orders the copy, which is enough to put the right value at 'at'. frameMs itself must
    // stay in frame order.
    std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(at), sorted.end());
    return sorted[at];
}

int StartFigures::worstFrame() const
{
    if (frameMs.empty())
        return -1;
    // Of equally slow frames the earliest is given.
    return int(std::max_element(frameMs.begin(), frameMs.end()) - frameMs.begin());
}

int StartFigures::framesOver(double budgetMs) const
{
    return int(std::count_if(frameMs.begin(), frameMs.end(), [budgetMs](double ms) { return ms > budgetMs; }));
}

double StartFigures::worstSaveStepMs() const { return saveStepMs.empty() ? 0 : *std::max_element(saveStepMs.begin(), saveStepMs.end()); }

shell::ShellOptions headlessStart(std::string bundle, std::string input, std::string sandbox, int frames, int32_t workers)
{
    shell::ShellOptions options;
    options.bundle = std::move(bundle);
    options.inputPath = std::move(input);
    options.headless = true;
    options.framesGiven = true;
    options.frames = frames;
    options.seed = 5;
    options.sandbox = std::move(sandbox);
    options.renderWorkers = workers;
    return options;
}

StartFigures runStart(shell::ShellOptions options, FILE* trace, FILE* errors, FILE* readings)
{
    StartFigures figures;
    Watch watch(figures, readings);
    // Set before the controller receives the options. The controller is declared after the watch
    // and so is destroyed first, which keeps the observer alive for the controller's whole life.
    options.observer = &watch;
    shell::CTAppController controller(options, trace, errors);
    figures.status = controller.run();
    return figures;
}

std::string summaryLine(const StartFigures& session, const StartFigures& restart)
{
    std::string line = "lab session: start-ms=" + milliseconds(session.startMs) + " frames=" + std::to_string(session.frameMs.size())
        + " ms-per-frame=" + milliseconds(session.meanMs());
    const int worst = session.worstFrame();
    // Without frames the worst frame is -1, which must not be used as an index, so these fields
    // are left out.
    if (worst >= 0) {
        line += " p99-ms=" + milliseconds(session.percentileMs(0.99));
        line += " worst-ms=" + milliseconds(session.frameMs[size_t(worst)]) + " worst-frame=" + std::to_string(worst);
        line += " over-budget=" + std::to_string(session.framesOver(kFrameBudgetMs));
    }
    if (!session.saveFrames.empty()) {
        const int saved = session.saveFrames.front();
        // save-ms is the whole of the first saving frame, while save-step-ms below is the longest
        // save step of all saves and may belong to another frame.
        line += " save-frame=" + std::to_string(saved) + " save-ms=" + milliseconds(session.frameMs[size_t(saved)]);
        line += " save-step-ms=" + milliseconds(session.worstSaveStepMs(), 2);
    }
    line += " budget-ms=" + milliseconds(kFrameBudgetMs) + " reactions=" + std::to_string(session.last.reactionsSeen);
    line += " saves=" + std::to_string(session.saveFrames.size());
    if (restart.restoredFrame >= 0)
        line += " restored-liquid=" + std::to_string(restart.restoredAt.components.size()) + " restored-pieces="
            + std::to_string(restart.restoredAt.pieces.size());
    else
        line += " restored=none";
    return line;
}

} // namespace lab::session
