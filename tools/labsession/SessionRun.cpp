#include "tools/labsession/SessionRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace lab::session {

namespace {

class Watch final : public shell::ShellRunObserver {
public:
    Watch(StartFigures& figures, FILE* readings) : m_figures(figures), m_readings(readings) { }

    void frameBegins(int) override { m_began = std::chrono::steady_clock::now(); }

    void frameEnded(int frame, coreplayer::PlayerSession& session) override
    {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_began).count();
        m_figures.frameMs.push_back(ms);
        VesselReading reading;
        const std::string error = readVessel(session, reading);
        if (!error.empty()) {
            if (m_figures.readingError.empty())
                m_figures.readingError = "frame " + std::to_string(frame) + ": " + error;
            return;
        }
        // The document counts its updates and saves on the one that reaches the period.
        if (m_seen && reading.document && reading.saveTime < m_previousSaveTime)
            m_figures.saveFrames.push_back(frame);
        if (frame == 0)
            m_figures.first = reading;
        if (reading.restored && m_figures.restoredFrame < 0) {
            m_figures.restoredFrame = frame;
            m_figures.restoredAt = reading;
        }
        m_previousSaveTime = reading.saveTime;
        m_seen = reading.document;
        if (m_readings)
            std::fprintf(m_readings, "%d %s\n", frame, describe(reading).c_str());
        m_figures.last = std::move(reading);
    }

private:
    StartFigures& m_figures;
    FILE* m_readings;
    std::chrono::steady_clock::time_point m_began;
    double m_previousSaveTime = 0;
    bool m_seen = false;
};

std::string milliseconds(double ms)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", ms);
    return buffer;
}

} // namespace

double StartFigures::meanMs() const
{
    return frameMs.size() < 2 ? 0 : std::accumulate(frameMs.begin() + 1, frameMs.end(), 0.0) / double(frameMs.size() - 1);
}

double StartFigures::percentileMs(double share) const
{
    if (frameMs.size() < 2)
        return 0;
    std::vector<double> sorted(frameMs.begin() + 1, frameMs.end());
    const size_t rank = size_t(std::ceil(share * double(sorted.size())));
    const size_t at = std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1);
    std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(at), sorted.end());
    return sorted[at];
}

int StartFigures::worstFrame() const
{
    if (frameMs.size() < 2)
        return -1;
    return int(std::max_element(frameMs.begin() + 1, frameMs.end()) - frameMs.begin());
}

StartFigures runStart(shell::ShellOptions options, FILE* trace, FILE* errors, FILE* readings)
{
    StartFigures figures;
    Watch watch(figures, readings);
    options.observer = &watch;
    shell::CTAppController controller(options, trace, errors);
    figures.status = controller.run();
    return figures;
}

std::string summaryLine(const StartFigures& session, const StartFigures& restart)
{
    std::string line = "lab session: frames=" + std::to_string(session.frameMs.size()) + " ms-per-frame=" + milliseconds(session.meanMs());
    const int worst = session.worstFrame();
    if (worst >= 0)
        line += " p99-ms=" + milliseconds(session.percentileMs(0.99));
    if (worst >= 0)
        line += " worst-ms=" + milliseconds(session.frameMs[size_t(worst)]) + " worst-frame=" + std::to_string(worst);
    if (!session.saveFrames.empty()) {
        const int saved = session.saveFrames.front();
        line += " save-frame=" + std::to_string(saved) + " save-ms=" + milliseconds(session.frameMs[size_t(saved)]);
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
