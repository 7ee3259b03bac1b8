// Playing a timeline: the tick, running to a frame, seeking (with the
// rebuild of a backwards seek), goto, play, stop, ShowFrame and the root
// node a movie's main timeline makes for itself.

#include "player/display/runner/ScriptThread.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/LifeGuard.h"
#include "player/display/runner/PlaceObjectRecord.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineVersionRules.h"
#include "player/display/timeline/TimelineRegistry.h"

#include <algorithm>
#include <string>

namespace coreplayer {

namespace {

constexpr uint32_t kEnterFrameEvent = 0x2;

}

void ScriptThread::advanceFrame(int32_t)
{
    // A goto (in some versions) marked the timeline to skip one advance.
    if (hasFlag(kSkipAdvance)) {
        clearFlag(kSkipAdvance);
        return;
    }
    if (unloading())
        return;
    LifeGuard guard(this);
    handleClipEvent(kEnterFrameEvent);
    if (guard.dead())
        return;
    if (!playing())
        return;
    // The main timeline does not run past its last loaded frame.
    int32_t target = m_currentFrame + 1;
    if (isMovieRoot())
        target = std::min(target, m_movie->lastLoadedFrame());
    const Result result = seekFrame(target, false);
    if (guard.dead())
        return;
    // Waiting for frames keeps playing; an error stops.
    if (result == Result::Waiting)
        return;
    if (failed(result)) {
        seams().stopStreamSound(*this);
        clearFlag(kPlaying);
        return;
    }
    // At the end: loop back to the first frame, or stop (a loaded image movie also leaves its list).
    if (result == Result::Ended) {
        seams().stopStreamSound(*this);
        if (hasFlag(kLoop) && m_currentFrame != 0) {
            seekFrame(0, true);
            return;
        }
        clearFlag(kPlaying);
        if (m_movie && m_movie->runsVmCode() && m_movie->isImageMovie()) {
            if (TimelineList* list = listedIn())
                list->remove(this);
        }
    }
}

ScriptThread::Result ScriptThread::runToFrame(int32_t frame)
{
    if (m_player && isPlayerClosing(*m_player))
        return Result::Closing;
    // Run tags until the frame is reached or a tag ends the run.
    LifeGuard guard(this);
    Result result = Result::Done;
    while (m_currentFrame < frame) {
        result = doTags();
        if (guard.dead())
            return Result::Closing;
        if (result != Result::Done)
            break;
    }
    // A run waiting for frames resumes at this frame once they load.
    if (result == Result::Waiting && hasFlag(kWaitingForFrames))
        m_pendingGotoFrame = frame;
    return result;
}

ScriptThread::Result ScriptThread::makeRootNode()
{
    // The root character, made once per movie.
    ScriptPlayer& movie = *m_movie;
    SCharacter* root = nullptr;
    if (MovieCharacter* made = movie.dictionary().create(m_movie, kRootCharacterId)) {
        made->kind = kCharStageRoot;
        made->tagCode = SCharacter::kRuntimeTagCode;
        root = made;
    } else {
        root = movie.dictionary().find(kRootCharacterId);
    }
    if (!root)
        return Result::NoRootNode;
    // Place it at this timeline's depth; script-run movies name it "rootN".
    PlaceObjectRecord record;
    record.set(PlaceRecord::kHasCharacter);
    render::MATRIX::setIdentity(record.place.matrix, m_player && displayTreeOf(*m_player).floatMatrices);
    record.place.character = root;
    record.place.depth = depth();
    const bool tv3 = movie.runsVmCode();
    if (tv3) {
        record.set(PlaceRecord::kHasName);
        record.place.name = "root" + std::to_string(m_host.nextRootNumber());
    }
    SObject* parent = m_rootParent ? m_rootParent : (displayList() ? displayList()->root() : nullptr);
    SObject* node = DisplayList::placeObject(m_player, parent, record.place);
    if (!node)
        return Result::NoRootNode;
    holdRootNode(node);
    // Bind the node to this timeline.
    if (tv3)
        node->setFlags(kTv3RootNodeFlag);
    node->setScriptThread(this);
    setDisplayNode(node);
    return Result::Done;
}

void ScriptThread::rewindForRebuild()
{
    m_parser.setPosition(m_firstTagPos);
    m_currentFrame = -1;
    m_currentLabel = nullptr;
    clearFlag(kEnded);
}

ScriptThread::Result ScriptThread::seekFrame(int32_t frame, bool rebuild)
{
    // A player closing during an earlier seek keeps answering closing.
    if (m_seekResult != Result::Done)
        return m_seekResult;
    if (!m_movie || !m_player)
        return Result::NoMovie;
    // No debugger requests are pumped here: the agent asks its peer for a
    // halt at each method entry (VmDebuggerAgent::enterMethodHook).
    // Nothing plays before the header is parsed.
    if (!m_movie->headerParsed())
        return Result::Waiting;
    // A sound-only main movie has no frames to seek unless it streams MP3.
    const bool soundMain = isMovieRoot() && m_movie->isSoundLoad();
    if (soundMain && !m_movie->isStreamedMp3())
        return Result::Done;
    if (unloading())
        return Result::Done;
    // The first seek makes the root node.
    if (!displayNode() && !soundMain) {
        if (const Result made = makeRootNode(); made != Result::Done)
            return made;
    }
    LifeGuard guard(this);
    // Plain playing runs straight to the frame.
    if (!rebuild)
        return runToFrame(frame);
    // Backwards: rewind and rebuild the list silently up to the frame before, then run the frame.
    if (frame < m_currentFrame) {
        rewindForRebuild();
        DisplayList* list = displayList();
        const int slot = list ? 0 : 1;
        if (!list)
            list = displayTreeOf(*m_player).rootList;
        if (list)
            list->beginSeekRebuild(displayNode(), slot);
        setFlag(kCatchingUp | kRestarted);
        runToFrame(frame - 1);
        Result result = Result::Closing;
        if (!guard.dead()) {
            clearFlag(kCatchingUp);
            result = runToFrame(frame);
        }
        if (list)
            list->endSeekRebuild(slot);
        return guard.dead() ? Result::Closing : result;
    }
    // Forwards: catch up silently to the frame before, then run the frame.
    setFlag(kCatchingUp | kRestarted);
    runToFrame(frame - 1);
    if (guard.dead())
        return Result::Closing;
    clearFlag(kCatchingUp);
    return runToFrame(frame);
}

void ScriptThread::gotoFrame(int32_t frame)
{
    // Stop playing, with the streamed sound and videos.
    clearFlag(kPlaying | kPlayingCompanion);
    seams().stopStreamSound(*this);
    notifyVideoChildren(false);
    LifeGuard guard(this);
    seekFrame(std::max(frame, 0), true);
    if (guard.dead())
        return;
    // Some versions skip the next advance after a goto.
    if (isTv3Content() && versions::gotoSkipsNextAdvance(movieVersion()) && displayNode())
        markSkipAdvance(displayNode());
}

void ScriptThread::play(bool restartAtEnd)
{
    setFlag(kRestarted);
    // Asked at the end of a timeline that does not loop, restart from the first frame.
    if (!hasFlag(kLoop) && restartAtEnd && m_currentFrame >= m_frameCount - 1) {
        LifeGuard guard(this);
        gotoFrame(0);
        if (guard.dead())
            return;
    }
    setFlag(kPlaying | kPlayingCompanion);
    notifyVideoChildren(true);
}

void ScriptThread::stop()
{
    clearFlag(kPlaying | kPlayingCompanion);
    seams().stopStreamSound(*this);
    notifyVideoChildren(false);
}

void ScriptThread::showFrame()
{
    // Decode the frame's pending bytecode blocks first.
    if (m_pendingBytecodeTag >= 0)
        decodeBytecodeBlocks();
    ++m_currentFrame;
    // Queue the root's script construction, or the frame's construction event.
    SObject* node = displayNode();
    bool loaderToldLater = false;
    if (!catchingUp() && node && isTv3Content() && seams().hasVmCore()) {
        NodeScriptHooks* hooks = node->scriptHooks();
        if (isMovieRoot() && !(hooks && hooks->scriptObject(node))) {
            loaderToldLater = seams().queueRootConstruction(node);
            seams().queueFrameConstructed(node);
        } else if (seams().hasFrameWork(node)) {
            seams().queueFrameConstructed(node);
        }
    }
    // Tell the host and the loader that the first frame is shown.
    if (isMovieRoot() && !isTv3Content() && !m_movie->isInitSent()) {
        m_movie->markInitSent();
        seams().firstFrameShown(*m_movie);
    }
    if (isMovieRoot() && m_currentFrame == 0 && !catchingUp() && !loaderToldLater) {
        if (LoaderCallbacks* loader = m_movie->loader())
            loader->onFirstFrame(*m_movie);
    }
}

void ScriptThread::markSkipAdvance(SObject* node)
{
    if (auto* timeline = dynamic_cast<ScriptThread*>(node->timeline()); timeline && timeline->displayNode() == node)
        timeline->setFlag(kSkipAdvance);
    for (SObject* c = node->firstChild(); c; c = c->nextSibling())
        markSkipAdvance(c);
}

template <class Visit>
void ScriptThread::forEachVideoNode(Visit visit)
{
    SObject* node = displayNode();
    if (!node)
        return;
    if (node->characterType() == kCharVideo)
        visit(node);
    for (SObject* c = node->firstChild(); c; c = c->nextSibling()) {
        if (c->characterType() == kCharVideo)
            visit(c);
    }
}

void ScriptThread::notifyVideoChildren(bool play)
{
    forEachVideoNode([&](SObject* video) { seams().playVideo(video, play); });
}

void ScriptThread::pauseVideoChildren(bool resume)
{
    forEachVideoNode([&](SObject* video) { seams().pauseVideo(video, resume); });
}

} // namespace coreplayer
