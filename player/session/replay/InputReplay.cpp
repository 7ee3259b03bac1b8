/*
 * Turns one input line at a time into calls on the view, on the shell over that view, or on the
 * player itself. replay() finds the family that owns the line's word, has that family parse the
 * arguments again and passes the result on: keys to the view, presses, touches and gestures to the
 * shell, window changes other than a resize to the player. Arguments are not validated here, so a
 * line must have passed its family's check first. The list of fingers that are down lives on
 * between calls, which makes finger lines depend on the order in which they are replayed.
 */
#include "player/session/replay/InputReplay.h"

#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/renderpass/Units.h"
#include "player/events/view/TouchInput.h"
#include "player/events/view/View.h"
#include "player/session/PlayerSession.h"
#include "player/session/replay/CameraRollInputLines.h"
#include "player/session/replay/FingerInputLines.h"
#include "player/session/replay/ImeInputLines.h"
#include "player/session/replay/ImeReplay.h"
#include "player/session/replay/KeyInputLines.h"
#include "player/session/replay/PointerWords.h"
#include "player/session/replay/WindowInputLines.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/ViewResize.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

namespace {

// Rounds to the nearest twip, halves away from zero, so a fraction of a twip is not simply cut
// off.
int32_t twips(double pixels) { return int32_t(std::lround(pixels * kTwipsPerPixel)); }

} // namespace

InputReplay::InputReplay(PlayerSession& session, View& view)
    : m_player(session.player()), m_list(session.displayList()), m_view(view), m_shell(view), m_session(session)
{
    m_shell.setPlayerCountsClicks(true);
}

// A word that belongs to none of the families tested here has no effect.
void InputReplay::replay(const InputLine& line)
{
    if (pointerWords().has(line.word)) {
        pointer(pointerAction(line));
    } else if (keyWords().has(line.word)) {
        const KeyInputEvent e = keyInput(line);
        // A type line fills 'typed' and leaves e.key at its default, so it has to return before
        // the single-key code below, or a default key would be pressed after the text. The text
        // "ab" gives down, press and up for a, then the same three for b.
        for (const ZolvoKey& key : e.typed) {
            m_view.keyDown(key);
            m_view.keyPress(key);
            m_view.keyUp(key);
        }
        if (!e.typed.empty())
            return;
        // A key-down line sends the press as well; the release waits for a key-up line of its own.
        if (e.down) {
            m_view.keyDown(e.key);
            m_view.keyPress(e.key);
        } else
            m_view.keyUp(e.key);
    } else if (windowWords().has(line.word)) {
        const WindowEvent e = windowEvent(line);
        if (e.change != WindowChange::Resize) {
            applyWindowChange(m_player, e.change);
            return;
        }
        // The headless window and its screen take the new size, so that
        // the whole stage is drawn and hit (the screen, as every session's,
        // within kMaxScreenSide a side); a real window keeps its own.
        if (auto* headless = dynamic_cast<RecordingViewClient*>(&m_view.client())) {
            headless->clientRect = {0, e.width, 0, e.height};
            (void)m_session.resizeScreen(std::min(e.width, PlayerSession::kMaxScreenSide), std::min(e.height, PlayerSession::kMaxScreenSide));
            // Comes after both size changes, since the new layout has to find the new sizes in
            // place.
            handleViewResize(m_list, 2);
        }
    } else if (imeWords().has(line.word)) {
        replayIme(m_view, m_list, imeInput(line));
    } else if (fingerWords().has(line.word)) {
        finger(fingerAction(line));
    } else if (cameraRollWords().has(line.word)) {
        queueCameraRollAnswer(line);
    }
}

void InputReplay::finger(const FingerAction& a)
{
    auto down = std::find(m_fingersDown.begin(), m_fingersDown.end(), a.finger);
    TouchSample sample;
    sample.id = a.finger;
    sample.x = float(a.x);
    sample.y = float(a.y);
    if (a.kind == FingerAction::Kind::Begin) {
        // A second begin of a finger that is already down still sends a sample but adds no second
        // entry, so one end is enough to take the finger off the list.
        if (down == m_fingersDown.end())
            m_fingersDown.push_back(a.finger);
        sample.stage = TouchSample::kBegin | TouchSample::kMove;
    } else if (down == m_fingersDown.end()) {
        return;   // never began: no sample
    } else {
        // Whatever is neither a begin nor a move, a cancel included, ends the touch.
        sample.stage = a.kind == FingerAction::Kind::Move ? TouchSample::kMove : TouchSample::kEnd;
    }
    // Worked out while an ending finger is still listed: with fingers 7 and 9 down in that order,
    // the end of 7 still goes out as primary, and 7 is erased afterwards.
    sample.primary = !m_fingersDown.empty() && m_fingersDown.front() == a.finger;
    if (sample.stage == TouchSample::kEnd)
        m_fingersDown.erase(std::find(m_fingersDown.begin(), m_fingersDown.end(), a.finger));
    m_player.setInputMode(ShellInput::kModeTouchPoint);
    m_shell.touch(sample);
}

void InputReplay::pointer(const PointerAction& a)
{
    // The cast drops fractions. For the codes sent through the view the reader has already refused
    // fractional points, so nothing is lost; the default branch goes back to a.x and a.y and keeps
    // the fraction in its twips.
    const int32_t x = int32_t(a.x), y = int32_t(a.y);
    switch (a.kind) {
    case PointerAction::Kind::Mouse:
        switch (a.code) {
        case mouse::kMove:
        case mouse::kMoveRelative:
            m_view.mouseMove(x, y, false, a.code == mouse::kMoveRelative);
            return;
        case mouse::kLeftDown:
            m_shell.press(x, y);
            return;
        case mouse::kLeftUp:
            m_shell.release(x, y);
            return;
        case mouse::kDoubleClick:
            m_shell.doubleClick(x, y);
            return;
        default: {
            // Refreshes and the right and middle buttons: no view sends them.
            const int32_t clicks = a.code == mouse::kRefresh || a.code == mouse::kRefreshOverNothing ? 0 : 1;
            m_player.handleMouseEvent(&m_list, a.code, twips(a.x), twips(a.y), clicks);
            return;
        }
        }
    case PointerAction::Kind::Touch: {
        m_player.setInputMode(ShellInput::kModeTouchPoint);
        TouchSample sample;
        sample.id = a.id;
        sample.x = float(a.x);
        sample.y = float(a.y);
        sample.stage = viewTouchPhases(uint32_t(a.code));
        sample.primary = a.primary;
        // One coalesced sample, the point itself (the line gives no pressure).
        const float samples[3] = {sample.x, sample.y, 0.0f};
        // The sample merely points at the local array, which therefore has to live until touch()
        // returns.
        sample.samples = samples;
        sample.samplesLength = 3;
        m_shell.touch(sample);
        return;
    }
    case PointerAction::Kind::Gesture: {
        m_player.setInputMode(ShellInput::kModeGesture);
        GestureRecord record;
        record.name = a.gesture;
        record.phase = uint32_t(a.code);
        record.x = float(a.x);
        record.y = float(a.y);
        m_shell.gesture(record);
        return;
    }
    }
}

} // namespace coreplayer
