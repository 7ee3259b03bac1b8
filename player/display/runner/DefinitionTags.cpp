// The definition tags that fill a movie's dictionary: each records where
// its data lies (and the few fields at its start) for the reader that
// draws, plays or decodes it later. A defining tag whose id exists does
// nothing.

#include "player/display/runner/ScriptThread.h"

#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"

namespace coreplayer {

namespace {

constexpr int32_t kDefineShape4 = 83;
constexpr int32_t kDefineButton2 = 34;
constexpr int32_t kDefineMorphShape2 = 84;
constexpr int32_t kDefineSoundWithFlags = 1022;
constexpr uint8_t kUsesEmbeddedOutlines = 0x01;

}

// Call this once the fields ahead of the data have been read, because the span and the file
// position both start where the parser stands. restOfTag does not move the parser, which
// defineEditText relies on when it reads its flags after this call.
void ScriptThread::keepRestOfTag(SCharacter& c)
{
    const DataSpan span = restOfTag();
    c.data = span.data;
    c.dataLength = span.length;
    c.position = m_fileOffsetBase + m_parser.position();
}

// Gives null when the dictionary makes no entry, and the callers then return before reading
// further fields. Kind and tag code are set here, so a caller only adds what its own tag carries.
MovieCharacter* ScriptThread::createCharacter(uint16_t id, int32_t kind)
{
    MovieCharacter* c = m_movie->dictionary().create(m_movie, id);
    if (!c)
        return nullptr;
    c->kind = kind;
    c->tagCode = m_parser.tagCode();
    return c;
}

void ScriptThread::defineShape(int32_t code)
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharShape);
    if (!c)
        return;
    m_parser.getRect(c->bounds);
    c->edgeBounds = c->bounds;
    // Other shape codes carry a single rectangle, so edgeBounds stays the copy of bounds made
    // above.
    if (code == kDefineShape4) {
        m_parser.getRect(c->edgeBounds);
        c->shapeFlags = m_parser.getByte();
    }
    keepRestOfTag(*c);
}

void ScriptThread::defineBitmap(int32_t)
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharBitmap);
    if (!c)
        return;
    // The bitmap reader starts at the tag header, whatever its form.
    const int32_t start = m_parser.tagStart();
    // All three values count from the tag's header: for a tag that starts at 100 and ends at 150,
    // the length is 50 and the position is the file base plus 100.
    c->data = m_parser.data() + start;
    c->dataLength = m_parser.end() - start;
    c->position = m_fileOffsetBase + start;
    // Told last, so the receiver gets a character whose data, length and position are already set.
    seams().bitmapDefined(*c);
}

void ScriptThread::defineButton(int32_t code)
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharButton);
    if (!c)
        return;
    // Reading the flag byte first makes the kept data of code 34 start one byte later than that of
    // other button tags.
    if (code == kDefineButton2)
        c->button().trackFlags = m_parser.getByte();
    keepRestOfTag(*c);
}

void ScriptThread::defineButtonPart(bool colourTransform)
{
    SCharacter* found = findCharacter(m_parser.getWord());
    auto* button = dynamic_cast<MovieCharacter*>(found);
    if (!button || button->kind != kCharButton)
        return;
    if (colourTransform) {
        SCharacter::ButtonData& data = button->button();
        // The first colour transform is kept; a repeated tag for the same button changes nothing.
        if (data.colorTransform)
            return;
        const DataSpan rest = restOfTag();
        data.colorTransform = rest.data;
        data.colorTransformLength = rest.length;
    } else if (button->buttonSound.empty()) {
        // The same span is held in two places, buttonSound and the button data, which are set
        // together so that they agree.
        button->buttonSound = restOfTag();
        button->button().sounds = button->buttonSound.data;
        button->button().soundsLength = button->buttonSound.length;
    }
}

void ScriptThread::defineText(int32_t)
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharStaticText);
    if (!c)
        return;
    m_parser.getRect(c->bounds);
    c->edgeBounds = c->bounds;
    keepRestOfTag(*c);
}

void ScriptThread::defineEditText()
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharEditText);
    if (!c)
        return;
    m_parser.getRect(c->bounds);
    c->edgeBounds = c->bounds;
    // The data is kept before the two flag bytes are read, so the span still includes them. Bit 0
    // of the second byte decides whether the host is told that device text is shown.
    keepRestOfTag(*c);
    m_parser.getByte();
    if (!(m_parser.getByte() & kUsesEmbeddedOutlines))
        seams().deviceTextShown(displayList());
}

void ScriptThread::defineSprite()
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharSprite);
    if (!c)
        return;
    c->spriteFrames = m_parser.getWord();
    c->spriteBits = 0;
    keepRestOfTag(*c);
}

void ScriptThread::defineMorphShape(int32_t code)
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharMorphShape);
    if (!c)
        return;
    m_parser.getRect(c->bounds);
    m_parser.getRect(c->morphEndBounds);
    c->edgeBounds = c->bounds;
    if (code == kDefineMorphShape2) {
        // The edge rectangles follow both plain ones, start before end. Each read advances the
        // parser, so this order has to match the tag.
        m_parser.getRect(c->edgeBounds);
        m_parser.getRect(c->morphEndEdgeBounds);
        c->shapeFlags = m_parser.getByte();
    }
    keepRestOfTag(*c);
}

void ScriptThread::defineVideoStream()
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharVideo);
    if (!c)
        return;
    VideoDefinition& video = c->videoDefinition();
    video.frameCount = m_parser.getWord();
    video.currentFrame = -1;
    const int32_t width = m_parser.getWord();
    const int32_t height = m_parser.getWord();
    // Both x limits come before both y limits: a 320 by 240 stream gives { 0, 320, 0, 240 }.
    c->bounds = { 0, width, 0, height };
    c->edgeBounds = c->bounds;
    // The display byte the Video classes and the drawing read: the tag's
    // deblocking bits, smoothing off until a script sets it.
    c->videoFlags = uint8_t(m_parser.getByte() & ~SCharacter::kVideoSmoothing);
    video.codec = m_parser.getByte();
    // At most 65535 slots; empty until their VideoFrame tags arrive.
    video.frames.assign(video.frameCount, DataSpan {});
}

void ScriptThread::videoFrameTag()
{
    auto* c = dynamic_cast<MovieCharacter*>(findCharacter(m_parser.getWord()));
    if (!c || c->kind != kCharVideo || !c->videoDefinitionIfAny())
        return;
    VideoDefinition& video = c->videoDefinition();
    // A stream of zero frames has no slots, and the modulo below would divide by zero.
    if (!video.frameCount)
        return;
    const uint16_t frame = m_parser.getWord();
    // Frame numbers wrap around the slot count: in a stream of 10 frames, number 12 lands in slot
    // 2 and replaces what was there.
    video.frames[frame % video.frameCount] = restOfTag();
}

void ScriptThread::defineScalingGrid()
{
    SCharacter* c = findCharacter(m_parser.getWord());
    if (!c)
        return;
    const DataSpan rest = restOfTag();
    c->scale9Record = rest.data;
    c->scale9Length = rest.length;
}

void ScriptThread::defineBinaryData()
{
    const uint16_t id = m_parser.getWord();
    // Skips the four bytes between the id and the data, so that the kept span begins at the data
    // itself.
    m_parser.getDWord();
    MovieCharacter* c = createCharacter(id, kCharBinaryData);
    if (!c)
        return;
    keepRestOfTag(*c);
}

void ScriptThread::defineSound(int32_t code)
{
    MovieCharacter* c = createCharacter(m_parser.getWord(), kCharSound);
    if (!c)
        return;
    // The flag is set before soundDefined is called, so the receiver can already see it.
    if (code == kDefineSoundWithFlags)
        c->soundFlags = MovieCharacter::kSyntheticSound;
    keepRestOfTag(*c);
    seams().soundDefined(*c);
}

void ScriptThread::freeCharacterTag() { m_movie->removeCharacter(m_parser.getWord(), false); }

void ScriptThread::readJpegTables()
{
    if (m_movie->jpegTablesRead())
        return;
    // Marked before the data is handed on, so the first tables tag uses up the movie's one chance
    // whatever the reader makes of it.
    m_movie->setJpegTablesRead();
    seams().readJpegTables(*m_movie, restOfTag());
}

} // namespace coreplayer
