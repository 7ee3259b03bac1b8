// doTags: the guards before a tag, the definition table, the control table
// and what follows every tag; the small control tags live here too.

#include "player/display/runner/ScriptThread.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/runner/LifeGuard.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TerminatedText.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/timeline/TimelineRegistry.h"

namespace coreplayer {

namespace {

namespace tag {
constexpr int32_t End = 0, ShowFrame = 1, DefineShape = 2, FreeCharacter = 3, PlaceObject = 4, RemoveObject = 5,
    DefineBits = 6, DefineButton = 7, JPEGTables = 8, SetBackgroundColor = 9, DefineFont = 10, DefineText = 11,
    DoAction = 12, DefineFontInfo = 13, DefineSound = 14, StartSound = 15, DefineButtonSound = 17,
    SoundStreamHead = 18, SoundStreamBlock = 19, DefineBitsLossless = 20, DefineBitsJPEG2 = 21, DefineShape2 = 22,
    DefineButtonCxform = 23, PlaceObject2 = 26, RemoveObject2 = 28, DefineShape3 = 32, DefineText2 = 33,
    DefineButton2 = 34, DefineBitsJPEG3 = 35, DefineBitsLossless2 = 36, DefineEditText = 37, DefineSprite = 39,
    FrameLabel = 43, SoundStreamHead2 = 45, DefineMorphShape = 46, DefineFont2 = 48, ExportAssets = 56,
    ImportAssets = 57, DoInitAction = 59, DefineVideoStream = 60, VideoFrame = 61, DefineFontInfo2 = 62,
    DebugID = 63, EnableDebugger2 = 64, ScriptLimits = 65, SetTabIndex = 66, FileAttributes = 69,
    PlaceObject3 = 70, ImportAssets2 = 71, DoTVX = 72, DefineFontAlignZones = 73, CSMTextSettings = 74,
    DefineFont3 = 75, SymbolClass = 76, DefineScalingGrid = 78, DoTVX2 = 82, DefineShape4 = 83,
    DefineMorphShape2 = 84, BitmapShape = 85, DefineSceneAndFrameLabelData = 86, DefineBinaryData = 87,
    StartSound2 = 89, DefineBitsJPEG4 = 90, DefineFont4 = 91, EnableTelemetry = 93, PlaceObject4 = 94,
    DefineSoundWithFlags = 1022;
}

// These are the tags whose start position is remembered in m_pendingBytecodeTag, either by
// noteBytecodeTag or by controlTag.
bool isBytecodeTag(int32_t code) { return code == tag::DoTVX || code == tag::SymbolClass || code == tag::DoTVX2; }

// Null without a player, and also while the player has no registry, so both action tags test the
// result before they queue.
TimelineRegistry* registryOf(CorePlayer* player) { return player ? displayTreeOf(*player).timelines : nullptr; }

}

// The unread part of the current tag, as a view into the parser's buffer and not a copy. With the
// position at 102 and the tag's end at 120 it covers 18 bytes; at the end itself it is empty,
// which is no error.
DataSpan ScriptThread::restOfTag() const
{
    const int32_t at = m_parser.position();
    const int32_t end = m_parser.end();
    // A position past the end means an earlier read ran over the tag. The underrun mark is what
    // lets doTags abort the content once the handler returns, and the const_cast is there because
    // this method is const.
    if (at > end || !m_parser.data()) {
        const_cast<StreamParser&>(m_parser).setUnderrun();
        return {};
    }
    return { m_parser.data() + at, end - at };
}

// Handles at most one tag per call. The guards come first and leave the parser alone, then getTag
// sets the tag's bounds, definitionTag gets the first try and controlTag the second. A handled tag
// returns m_seekResult, so a handler can change the outcome through that field.
ScriptThread::Result ScriptThread::doTags()
{
    if (hasFlag(kEnded))
        return Result::Ended;
    ScriptPlayer* movie = m_movie;
    if (!movie)
        return Result::NoMovie;
    // A movie the platform holds waits.
    if (movie->heldByPlatform())
        return Result::Waiting;
    // Asked before closing() is tested, so a close that happens during this call is still noticed
    // before a tag is read.
    const bool ready = movie->importReady();
    if (closing()) {
        m_seekResult = Result::Closing;
        return Result::Closing;
    }
    // Imports not ready yet: wait for frames (a streamed MP3 plays on).
    if (!ready && !movie->isStreamedMp3()) {
        // The flag is set only on a timeline that is not playing; the caller gets Waiting in both
        // cases.
        if (!playing())
            setFlag(kWaitingForFrames);
        return Result::Waiting;
    }
    // The next tag; -2 is invalid data, -1 an incomplete tag.
    const int32_t code = m_parser.getTag(m_dataLength);
    if (code == -2) {
        abortContent();
        return Result::InvalidData;
    }
    if (code == -1)
        return incompleteTag();
    // Kept in a local because a handler may move the parser's end while it reads. The value is put
    // back after the tag.
    const int32_t tagEnd = m_parser.end();
    // A handler may end this object's life, so the guard is set up before the first one runs.
    LifeGuard guard(this);
    if (!definitionTag(code)) {
        // The root of a movie loaded as a sound runs its definitions but no control tags, so it
        // shows no frames and places nothing. A streamed MP3 and timelines below the root still
        // get theirs.
        const bool silentSoundMovie = movie->isSoundLoad() && !movie->isStreamedMp3() && isMovieRoot();
        if (!silentSoundMovie)
            controlTag(code);
    }
    // Must come before members are used again: with the object gone, even m_parser may not be
    // touched.
    if (guard.dead())
        return Result::Closing;
    // After the tag.
    m_parser.setEnd(tagEnd);
    // The next tag starts here however much the handler read. If a tag ends at 500 and its handler
    // stopped at 480, the next call still reads from 500, which is why handlers may return early
    // with bytes left over.
    m_parser.setPosition(tagEnd);
    if (m_parser.underrun())
        abortContent();
    if (closing()) {
        m_seekResult = Result::Closing;
        return Result::Closing;
    }
    return m_seekResult;
}

ScriptThread::Result ScriptThread::incompleteTag()
{
    // Such a movie counts as ended on its last frame even if no End tag arrives. With 1 frame and
    // current frame 0 the difference is 1, so it ends; with 3 frames and current frame 1 it is 2,
    // so it waits for data.
    if (m_movie->runsVmCode() && m_movie->isImageMovie() && playing() && m_frameCount - m_currentFrame < 2)
        return Result::Ended;
    if (!playing())
        setFlag(kWaitingForFrames);
    return Result::Waiting;
}

// True means the tag is used up, even if it was ignored, and controlTag will not see it. These
// cases also run for the root of a movie loaded as a sound.
bool ScriptThread::definitionTag(int32_t code)
{
    switch (code) {
    case tag::End:
        notifyVideoChildren(false);
        // Takes effect on the next call, when the first guard in doTags returns Ended; the call
        // that reads this tag still returns m_seekResult.
        setFlag(kEnded);
        return true;
    case tag::DefineShape:
    case tag::DefineShape2:
    case tag::DefineShape3:
    case tag::DefineShape4:
        defineShape(code);
        return true;
    case tag::FreeCharacter:
        freeCharacterTag();
        return true;
    case tag::DefineBits:
    case tag::DefineBitsLossless:
    case tag::DefineBitsJPEG2:
    case tag::DefineBitsJPEG3:
    case tag::DefineBitsLossless2:
    case tag::DefineBitsJPEG4:
        defineBitmap(code);
        return true;
    case tag::DefineButton:
    case tag::DefineButton2:
        defineButton(code);
        return true;
    case tag::JPEGTables:
        readJpegTables();
        return true;
    case tag::DefineFont:
        defineFont();
        return true;
    case tag::DefineText:
    case tag::DefineText2:
        defineText(code);
        return true;
    case tag::DefineFontInfo:
    case tag::DefineFontInfo2:
        defineFontInfo(code);
        return true;
    case tag::DefineSound:
    case tag::DefineSoundWithFlags:
        defineSound(code);
        return true;
    case tag::DefineButtonSound:
        defineButtonPart(false);
        return true;
    case tag::DefineButtonCxform:
        defineButtonPart(true);
        return true;
    case tag::DefineEditText:
        defineEditText();
        return true;
    case tag::DefineSprite:
        defineSprite();
        return true;
    case tag::DefineMorphShape:
    case tag::DefineMorphShape2:
        defineMorphShape(code);
        return true;
    case tag::DefineFont2:
    case tag::DefineFont3:
        defineFont2(code);
        return true;
    case tag::ExportAssets:
        // With VM code the tag is passed over but still counts as handled.
        if (!m_movie->runsVmCode())
            exportAssets();
        return true;
    case tag::ImportAssets:
        importAssets(code);
        return true;
    case tag::DefineVideoStream:
        defineVideoStream();
        return true;
    case tag::DebugID:
        debugIdTag();
        return true;
    case tag::EnableDebugger2:
        enableDebuggerTag();
        return true;
    case tag::ScriptLimits:
        scriptLimitsTag();
        return true;
    // Accepted without being read: true keeps them from controlTag, and doTags steps over their
    // bodies.
    case 67:
    case 68:
    case 80:
    case 81:
    case 254:
        return true;
    case tag::FileAttributes:
        fileAttributesTag();
        return true;
    case tag::ImportAssets2:
        importAssets(code);
        return true;
    case tag::DefineFontAlignZones:
        defineFontAlignZones();
        return true;
    case tag::CSMTextSettings:
        csmTextSettings();
        return true;
    case tag::DefineScalingGrid:
        defineScalingGrid();
        return true;
    case tag::BitmapShape:
        placeBitmapShape();
        return true;
    case tag::DefineSceneAndFrameLabelData:
        defineSceneData();
        return true;
    case tag::DefineBinaryData:
        defineBinaryData();
        return true;
    case tag::DefineFont4:
        defineFont4();
        return true;
    case tag::EnableTelemetry:
        enableTelemetryTag();
        return true;
    default:
        // The silent root of a sound movie never reaches controlTag, so its bytecode tags have to
        // be noted here. The result stays false, so other timelines go on to controlTag as usual.
        if (m_movie->isSoundLoad() && isBytecodeTag(code))
            noteBytecodeTag(code);
        return false;
    }
}

void ScriptThread::noteBytecodeTag(int32_t code)
{
    // A negative value means that nothing is pending. With DoTVX2 at 100, another at 900 and
    // SymbolClass at 1500, the first sets 100, the second changes nothing and the third starts the
    // decoding. A SymbolClass that comes first is only recorded.
    if (m_pendingBytecodeTag < 0)
        m_pendingBytecodeTag = m_parser.tagStart();
    else if (code == tag::SymbolClass)
        decodeBytecodeBlocks();
}

void ScriptThread::controlTag(int32_t code)
{
    // Event sounds start on the frame they are in; a stream starts at the
    // first block met while it does not play (its channel pumps the rest).
    const bool soundAllowed = !catchingUp();
    switch (code) {
    case tag::ShowFrame:
        showFrame();
        break;
    case tag::PlaceObject:
        placeObject();
        break;
    case tag::RemoveObject:
    case tag::RemoveObject2:
        removeObjectTag(code);
        break;
    case tag::SetBackgroundColor:
        setBackgroundColorTag();
        break;
    case tag::DoAction:
        doAction();
        break;
    case tag::StartSound:
    case tag::StartSound2:
        if (soundAllowed)
            seams().soundTag(*this, uint16_t(code), restOfTag());
        break;
    case tag::SoundStreamBlock:
        if (soundAllowed && !seams().streamSoundPlaying(*this))
            seams().soundTag(*this, uint16_t(code), restOfTag());
        break;
    case tag::SoundStreamHead:
    case tag::SoundStreamHead2:
        // Passed on even while catching up, unlike the blocks, since the head describes the stream
        // that later blocks belong to.
        seams().soundTag(*this, uint16_t(code), restOfTag());
        break;
    case tag::PlaceObject2:
        // One method reads the three newer placement tags; the argument tells it which layout to
        // expect.
        placeObject2(2);
        break;
    case tag::FrameLabel:
        // A label cut off before its NUL replaces the current one with null.
        m_currentLabel = readTerminatedText(m_parser);
        break;
    case tag::DoInitAction:
        doInitAction();
        break;
    case tag::VideoFrame:
        videoFrameTag();
        break;
    case tag::SetTabIndex:
        setTabIndexTag();
        break;
    case tag::PlaceObject3:
        placeObject2(3);
        break;
    case tag::DoTVX:
    case tag::SymbolClass:
    case tag::DoTVX2:
        // Only the earliest start is kept, so later bytecode tags do not move it while it is
        // pending. A movie whose VM code is blocked records nothing.
        if (m_pendingBytecodeTag < 0 && !m_movie->vmCodeBlocked())
            m_pendingBytecodeTag = m_parser.tagStart();
        break;
    case tag::PlaceObject4:
        placeObject2(4);
        break;
    default:
        break;
    }
}

void ScriptThread::setBackgroundColorTag()
{
    DisplayList* list = displayList();
    if (!list)
        return;
    // Three separate statements fix the order of the reads; inside one expression the compiler
    // could evaluate them in another order.
    const uint32_t r = m_parser.getByte();
    const uint32_t g = m_parser.getByte();
    const uint32_t b = m_parser.getByte();
    // The tag has no alpha, so the colour is made opaque: bytes 12, 34, 56 in hex give 0xff123456.
    list->setBackgroundColor(0xff000000u | r << 16 | g << 8 | b, 1);
}

void ScriptThread::doAction()
{
    // Frames passed while catching up do not run their actions.
    if (catchingUp() || m_movie->securityContextRunsVm())
        return;
    const DataSpan body = restOfTag();
    if (body.empty())
        return;
    // The hook sees the body before it is queued, and also when there is no registry to queue it
    // in.
    seams().actionHook(*this, body);
    if (TimelineRegistry* registry = registryOf(m_player))
        registry->queues[TimelineRegistry::kActionQueue].queueAction(body.data, body.length, this, ActionEntry::kPlainActions,
            m_movie->movieSecurityContext(), nullptr, ActionEntry::kNoLimit, 0);
}

// Queues a sprite's init actions, at most once per sprite. Unlike doAction it does not test
// catchingUp(), so frames that are skipped over still deliver them.
void ScriptThread::doInitAction()
{
    if (m_movie->securityContextRunsVm())
        return;
    const uint16_t id = m_parser.getWord();
    auto* sprite = dynamic_cast<MovieCharacter*>(findCharacter(id));
    // An id that names no sprite is passed over, and so is a repeated tag for a sprite whose
    // actions are already queued.
    if (!sprite || sprite->kind != kCharSprite || (sprite->spriteBits & MovieCharacter::kInitActionsQueued))
        return;
    const int32_t at = m_parser.position();
    if (at > m_dataLength)
        return;
    TimelineRegistry* registry = registryOf(m_player);
    if (!registry)
        return;
    // The length counts to the end of the loaded data.
    if (registry->queues[TimelineRegistry::kInitQueue].queueAction(m_parser.data() + at, m_dataLength - at, this,
            ActionEntry::kPlainActions, m_movie->movieSecurityContext(), sprite, ActionEntry::kNoLimit, 0))
        sprite->spriteBits |= MovieCharacter::kInitActionsQueued;
}

} // namespace coreplayer
