/*
 * Passes a content cut on to the session's record, dropping it silently when the player has no
 * session or record.
 */
#include "player/core/player/FrameSession.h"

#include "player/core/player/CorePlayer.h"

namespace coreplayer {

void noteContentCut(CorePlayer& player, ContentCut kind, std::string detail)
{
    FrameSession* session = player.frameSession();
    if (ContentCuts* cuts = session ? session->contentCuts() : nullptr)
        cuts->note(kind, std::move(detail));
}

} // namespace coreplayer
