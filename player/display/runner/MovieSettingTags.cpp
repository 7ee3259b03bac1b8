// Tags that set something of the movie or the player rather than define a
// character: scenes and labels, FileAttributes, the debugger and telemetry
// tags, DebugID and ScriptLimits.

#include "player/display/runner/ScriptThread.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/services/ScriptTime.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/SceneData.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TerminatedText.h"
#include "player/display/runner/TimelineHost.h"

#include <algorithm>

namespace coreplayer {

namespace {

constexpr int32_t kTelemetryDigestBytes = 32;
constexpr int32_t kDebugIdBytes = 16;

}

// Reads two lists in tag order, scenes and then labels, into a record that stays local until both
// lists are complete. A fault in either aborts the content and leaves m_sceneData as it was.
void ScriptThread::defineSceneData()
{
    if (m_movie->vmCodeBlocked())
        return;
    const int32_t tagEnd = m_parser.end();
    auto left = [&] { return int64_t(tagEnd) - m_parser.position(); };
    auto record = std::make_unique<SceneData>();
    // Each entry takes at least two bytes, so a count above the bytes left
    // cannot be met; reading past the tag is the same fault.
    auto readEntries = [&](auto&& add) {
        const uint32_t count = m_parser.readEncodedU32();
        // The count test is only a first bound. With 5 bytes left, a count of 6 fails at once,
        // while a count of 3 passes here and is caught by the checks inside the loop.
        if (m_parser.underrun() || int64_t(count) > left())
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t frame = m_parser.readEncodedU32();
            const char* name = readTerminatedText(m_parser);
            if (m_parser.underrun() || !name || left() < 0)
                return false;
            add(frame, name);
        }
        return true;
    };
    // The && keeps the order: labels are read only after the scene list succeeded. The 0 is a
    // scene's frame count, which needs the next scene's start and is filled in below.
    const bool ok = readEntries([&](uint32_t frame, const char* name) { record->scenes.push_back({ frame, name, 0 }); })
        && readEntries([&](uint32_t frame, const char* name) { record->labels.push_back({ frame, name }); });
    if (!ok) {
        abortContent();
        return;
    }
    auto& scenes = record->scenes;
    for (size_t i = 0; i < scenes.size(); ++i) {
        // A scene runs up to the next one's first frame, the last one to the movie's frame count.
        // Scenes starting at 0 and 10 in a movie of 25 frames get 10 and 15 frames.
        const int64_t next = i + 1 < scenes.size() ? int64_t(scenes[i + 1].firstFrame) : int64_t(m_frameCount);
        scenes[i].frameCount = next - int64_t(scenes[i].firstFrame);
    }
    // Labels are kept only together with at least one scene; without scenes the whole record is
    // dropped.
    if (!scenes.empty())
        m_sceneData = std::move(record);
}

// Reads nothing from the tag: the attribute bits come from the movie, so they must be set there
// before this runs.
void ScriptThread::fileAttributesTag()
{
    if (m_movie->fileAttributes() & ScriptPlayer::kHoldBits)
        m_movie->setHeldByPlatform(seams().holdsMovie(*m_movie));
}

void ScriptThread::enableDebuggerTag()
{
    // Only tags from movies of the first tag's kind count.
    const int32_t kind = m_movie->runsVmCode() ? 1 : 0;
    // A negative kind means that no such tag was seen yet. The value lives in the host, so the
    // first tag decides for the movies that share it.
    if (m_host.debuggerTagKind < 0)
        m_host.debuggerTagKind = kind;
    else if (m_host.debuggerTagKind != kind)
        return;
    m_parser.getWord();
    if (seams().telemetryRunning())
        seams().telemetryValue(".qvx.debug", 1);
    const char* digest = readTerminatedText(m_parser);
    ScriptPlayer* root = m_host.rootMovie();
    const bool fromRoot = isMovieRoot() && m_movie == root;
    // Enabling needs the permission plus either the root movie's own timeline or a root that runs
    // VM code. The request for debug information below goes out in either case.
    if ((fromRoot || (root && root->runsVmCode())) && seams().allowsRemoteDebugging())
        seams().enableDebugger(*m_movie, digest);
    seams().requestDebugInformation(*m_movie);
}

void ScriptThread::enableTelemetryTag()
{
    if (m_movie != m_host.rootMovie()) {
        if (seams().telemetryRunning())
            seams().telemetryError(".tlm.detailedMetrics.error", "EnableTelemetry tag on child QVX was ignored");
        return;
    }
    if (m_host.telemetryTagMovie == m_movie->movieId())
        return;
    // Recorded before the length is looked at, so a tag with an unexpected length also uses up the
    // movie's one turn.
    m_host.telemetryTagMovie = m_movie->movieId();
    m_parser.getWord();
    // After the skipped word, 0 bytes left means no digest and 32 bytes are passed as a pointer
    // into the movie buffer. With another length nothing is enabled.
    const int32_t left = m_parser.end() - m_parser.position();
    if (left == 0)
        seams().enableTelemetry(nullptr);
    else if (left == kTelemetryDigestBytes)
        seams().enableTelemetry(m_parser.data() + m_parser.position());
}

void ScriptThread::debugIdTag()
{
    if (m_parser.end() - m_parser.position() < kDebugIdBytes)
        return;
    const uint8_t* id = m_parser.data() + m_parser.position();
    m_movie->setDebugId(id);
    // Comes after setDebugId, so the movie already has its id when the request goes out.
    seams().requestDebugInformation(*m_movie);
}

void ScriptThread::scriptLimitsTag()
{
    // Measured once, before either word is read, so the seconds need 4 bytes in all. A tag of 2
    // bytes sets the depth and a timeout of 0; 15 seconds become 15000 ms. Both limits replace the
    // previous ones.
    const int32_t left = m_parser.end() - m_parser.position();
    const int32_t depth = left >= 2 ? m_parser.getWord() : 0;
    const int32_t seconds = left >= 4 ? m_parser.getWord() : 0;
    m_host.scriptRecursionLimit = depth;
    if (m_player)
        scriptTimeOf(*m_player).setTimeoutMs(seconds * 1000);
}

} // namespace coreplayer
