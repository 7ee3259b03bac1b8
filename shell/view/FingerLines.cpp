/*
 * Replays recorded finger lines as touch calls on a stage view. play() groups neighbouring lines
 * of one time and word, advances the clock to them and passes the group to call(), which checks it
 * against the list of fingers that are down. That list decides which touches reach the view, and
 * its size is what the tap counter is told.
 */
#include "shell/view/FingerLines.h"

#include "player/session/replay/FingerInputLines.h"

#include <algorithm>

namespace shell {

using coreplayer::FingerAction;
using coreplayer::InputLine;

FingerLines::FingerLines(CTStageView& view, platform::RunLoop& loop, base::ManualClock& clock)
    : m_view(view), m_loop(loop), m_clock(clock)
{
}

void FingerLines::advanceTo(int64_t ms)
{
    // Time only moves forward: a line earlier than the present time plays at once, without
    // advancing the loop.
    if (ms > m_nowMs) {
        m_loop.advance(m_clock, uint64_t(ms - m_nowMs));
        m_nowMs = ms;
    }
}

void FingerLines::play(const std::vector<InputLine>& lines, int64_t untilMs)
{
    const coreplayer::InputWords& words = coreplayer::fingerWords();
    size_t at = 0;
    while (at < lines.size()) {
        if (!words.has(lines[at].word)) {
            ++at;
            continue;
        }
        // One call: the following finger lines of the same time and word.
        const InputLine& first = lines[at];
        advanceTo(first.timeMs);
        const FingerAction::Kind kind = coreplayer::fingerAction(first).kind;
        std::vector<CTTouch> touches;
        std::vector<int32_t> fingers;
        for (; at < lines.size() && lines[at].timeMs == first.timeMs && lines[at].word == first.word; ++at) {
            const FingerAction a = coreplayer::fingerAction(lines[at]);
            // The first line of a finger wins: for fingers 1, 2, 1 at one time and word, the third
            // line is dropped, not put off to another call.
            if (std::find(fingers.begin(), fingers.end(), a.finger) != fingers.end())
                continue;   // one finger once a call
            fingers.push_back(a.finger);
            CTTouch touch;
            touch.finger = uint64_t(a.finger);
            touch.location = { float(a.x), float(a.y) };
            // Each further finger is a microsecond later, so the order within a call shows in the
            // times: at 2000 ms they are 2.0 and 2.000001.
            touch.timestamp = double(first.timeMs) / 1000 + double(touches.size()) * 1e-6;
            touches.push_back(touch);
        }
        call(kind, std::move(touches));
    }
    advanceTo(untilMs);
}

void FingerLines::call(FingerAction::Kind kind, std::vector<CTTouch> touches)
{
    auto downOf = [&](uint64_t finger) {
        return std::find_if(m_down.begin(), m_down.end(), [&](const Down& d) { return d.touch.finger == finger; });
    };
    if (kind == FingerAction::Kind::Begin) {
        std::vector<CTTouch> began;
        for (CTTouch touch : touches) {
            if (downOf(touch.finger) != m_down.end())
                continue;
            touch.tapCount = 1;
            began.push_back(touch);
        }
        if (began.empty())
            return;
        // The counter is asked before the new fingers join m_down, so it gets the number already
        // down. Its answer goes to the first new finger; the others keep 1.
        began[0].tapCount = m_taps.begin(m_down.size(), began.size(), began[0].location, m_nowMs);
        for (const CTTouch& touch : began)
            m_down.push_back({ int32_t(touch.finger), touch });
        m_view.touchesBegan(began, m_down.size());
        return;
    }
    std::vector<CTTouch> known;
    for (CTTouch touch : touches) {
        auto d = downOf(touch.finger);
        if (d == m_down.end())
            continue;
        // Later calls repeat the tap count and timestamp of the finger's begin; only the location
        // is new.
        touch.tapCount = d->touch.tapCount;
        touch.timestamp = d->touch.timestamp;
        known.push_back(touch);
    }
    if (known.empty())
        return;
    if (kind == FingerAction::Kind::Move) {
        for (const CTTouch& touch : known)
            downOf(touch.finger)->touch.location = touch.location;
        m_view.touchesMoved(known);
        return;
    }
    // The fingers leave the list first, so the counter and the view see what remains. Erasing
    // needs each finger at most once in the call, which the duplicate check in play() ensures.
    for (const CTTouch& touch : known)
        m_down.erase(downOf(touch.finger));
    m_taps.end(m_down.size(), known.size(), known[0].location, m_nowMs, known[0].tapCount);
    if (kind == FingerAction::Kind::Cancel)
        m_view.touchesCancelled(known);
    else
        m_view.touchesEnded(known);
}

} // namespace shell
