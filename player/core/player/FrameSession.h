#pragma once
// What the frame step asks of whoever composes the player's movie: its
// display lists and their views, its timelines and its VM core. The owner
// installs it on the player (CorePlayer::setFrameSession) for as long as
// those parts live; without one a frame runs only the player's own
// services (clock, timers, requests) and nothing is painted.

#include "player/core/services/ContentCuts.h"

#include <string>

namespace coreplayer {

class CorePlayer;
class DisplayList;
class EditTextObject;

class FrameSession {
public:
    virtual ~FrameSession() = default;
    // Every live timeline runs its next frame's tags, the last listed first.
    virtual void advanceTimelines() = 0;
    // The frame's queued script work: movie roots waiting for their
    // document objects, then the VM core's queue (constructions,
    // "frameConstructed", frame scripts, "exitFrame").
    virtual void runQueuedActions() = 0;
    // Each view whose display list has a known pointer re-tests its buttons
    // at the last pointer point and refreshes the roll-over state there.
    virtual void retestButtons() = 0;
    // Each view paints its display list's dirty rectangles into its display
    // context and presents it; answers the rectangles drawn.
    virtual int renderViews() = 0;
    // The kind of the main display list's display context (0 software,
    // 1 direct, 2 GPU); -1 without a view or context.
    virtual int mainDisplayContextKind() const = 0;
    // Every display list refits its view (a render-quality change).
    virtual void handleViewResize(int refreshMode) = 0;
    // The display list that has the keyboard focus, and the text field that
    // has its text focus (none when no field has it).
    virtual DisplayList* focusDisplayList() { return nullptr; }
    virtual EditTextObject* focusedTextObject() { return nullptr; }
    // The player was deactivated: the focus display list keeps its tab
    // focus for the next tab key and lets the focus go (its object hears
    // "focusOut").
    virtual void focusLost() { }
    // The record of what the player cut down of the movie (ContentCuts.h);
    // none when the owner keeps none.
    virtual ContentCuts* contentCuts() { return nullptr; }
};

// One more cut of 'kind' in the record of the player's frame session, when
// it has a session that keeps one; on the player's thread.
void noteContentCut(CorePlayer& player, ContentCut kind, std::string detail);

} // namespace coreplayer
