// Walks over a timeline's tags that run nothing: finding frame labels and
// measuring a tag block.

#include "player/display/runner/ScriptThread.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/TerminatedText.h"

#include <strings.h>
#include <cstring>

namespace coreplayer {

namespace {

constexpr int32_t kEnd = 0;
constexpr int32_t kShowFrame = 1;
constexpr int32_t kFrameLabel = 43;

// Reads the tags from 'start' to the available end, calling 'visit' with
// each tag's code and the number of ShowFrame tags before it; stops when
// 'visit' answers true. A tag with an invalid length aborts the content.
template <class Visit>
void walkTags(const StreamParser& source, int32_t start, int32_t available, CorePlayer* player, Visit&& visit)
{
    // The walk uses a parser of its own, so the source parser keeps its place in the timeline.
    StreamParser walker;
    walker.attachShared(source, start, available);
    int32_t frame = 0;
    for (;;) {
        const int32_t code = walker.getTag(available);
        if (code == -2) {
            if (player)
                abortContent(*player);
            return;
        }
        // The visitor sees a ShowFrame tag before it is counted, so 'frame' is still the frame
        // which that tag ends.
        if (code < 0 || visit(walker, code, frame))
            return;
        if (code == kShowFrame)
            ++frame;
        // The visitor may have read part of the tag; going to its end reaches the next header
        // either way.
        walker.setPosition(walker.end());
    }
}

}

// Frames count from 0. The first match at or after firstFrame wins, and -1 means a null name or no
// match.
int32_t ScriptThread::findLabel(const char* name, int32_t firstFrame, bool caseSensitive)
{
    int32_t found = -1;
    if (!name)
        return found;
    walkTags(m_parser, m_firstTagPos, m_dataLength, m_player, [&](StreamParser& p, int32_t code, int32_t frame) {
        if (code != kFrameLabel || frame < firstFrame)
            return false;
        const char* label = readTerminatedText(p);
        if (label && (caseSensitive ? std::strcmp(label, name) == 0 : strcasecmp(label, name) == 0)) {
            found = frame;
            return true;
        }
        return false;
    });
    return found;
}

std::vector<std::pair<int32_t, std::string>> ScriptThread::frameLabels()
{
    std::vector<std::pair<int32_t, std::string>> labels;
    walkTags(m_parser, m_firstTagPos, m_dataLength, m_player, [&](StreamParser& p, int32_t code, int32_t frame) {
        if (code == kFrameLabel) {
            // Labels keep the order of their tags, and a frame with several labels appears several
            // times.
            if (const char* label = readTerminatedText(p))
                labels.emplace_back(frame, label);
        }
        return false;
    });
    return labels;
}

// The frame's first label tag ends the search, even when its text cannot be read and the result is
// null. The pointer is returned as readTerminatedText gave it, without a copy.
const char* ScriptThread::labelOfFrame(int32_t frame)
{
    const char* found = nullptr;
    walkTags(m_parser, m_firstTagPos, m_dataLength, m_player, [&](StreamParser& p, int32_t code, int32_t at) {
        if (at > frame)
            return true;
        if (at == frame && code == kShowFrame)
            return true;
        if (at == frame && code == kFrameLabel) {
            found = readTerminatedText(p);
            return true;
        }
        return false;
    });
    return found;
}

// Gives the size in bytes up to and including the End tag, or 0 when none is reached: a ShowFrame
// and an End with two-byte headers measure 4.
int32_t ScriptThread::measureTagBlock(CorePlayer* player, const uint8_t* data, int32_t length)
{
    if (!data)
        return 0;
    StreamParser source;
    source.attach(data, 0, length);
    // A negative length stands for an unknown end, so the walk then depends on finding the End
    // tag.
    const int32_t available = length < 0 ? StreamParser::kOpenEnd : length;
    int32_t after = 0;
    walkTags(source, 0, available, player, [&](StreamParser& p, int32_t code, int32_t) {
        if (code == kEnd) {
            after = p.end();
            return true;
        }
        return false;
    });
    return after;
}

} // namespace coreplayer
