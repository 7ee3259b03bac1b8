/*
 * Carries a glyph through newFont, newTransformation, newGlyph and an outline call, and refuses a
 * stage whose predecessors have not run. The bits in key.state record the progress; an earlier
 * stage clears those of later ones, so a new size or glyph needs the remaining calls again. The
 * working data lies in two blocks owned by the caller, whose sizes newFont computes and whose
 * parts bindBlocks turns into pointers. The functions at the end carry flags and scan settings
 * between request, globals and HintingInterpreter.
 */
#include "text/engine/fonts/truetype/TrueTypeScalerKey.h"

#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"

#include <algorithm>
#include <cstring>

namespace fontengine {

using namespace ttcodes;

namespace {

uint32_t readU16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// Copies 'length' bytes of a table into 'to' through the callbacks.
int32_t copyTable(const TableFragments& f, uint32_t tag, uint32_t length, uint8_t* to)
{
    // An absent or empty table is a success without a callback, so a font with no font program or
    // control value program is still accepted.
    if (length == 0)
        return 0;
    const uint8_t* p = f.get(tag, 0, length, f.client);
    if (!p)
        return kNoBytes;
    std::memcpy(to, p, length);
    f.release(p, f.client);
    return 0;
}

} // namespace

// Reads the limits from the face and computes the sizes of the two work blocks, which the caller
// must allocate before newTransformation. The sizes are written only on success.
int32_t ScalerKey::newFont(ScalerKeyInput& in, uint64_t* fontBlockSize, uint64_t* glyphBlockSize)
{
    // 1.
    ScalerKey* key = in.key;
    if (!key)
        return kNoKey;
    *key = ScalerKey();
    if (!in.getFragment)
        return kNoGetFragment;
    if (!in.releaseFragment)
        return kNoReleaseFragment;
    key->fragments = {in.getFragment, in.releaseFragment, in.client};
    if (!in.face)
        return kMissingTable;
    FontFace* face = in.face;
    // 2.
    static const FaceTable kTables[TableCount] = {FaceTable::Loca, FaceTable::Maxp, FaceTable::Cvt, FaceTable::Prep,
                                                  FaceTable::Glyf, FaceTable::Fpgm, FaceTable::Hdmx};
    // Runs parallel to kTables, and both must follow the order of the index constants such as Maxp
    // and Cvt, which pick entries from tableLength below.
    static const uint32_t kTags[TableCount] = {makeTag("loca"), makeTag("maxp"), makeTag("cvt "), makeTag("prep"),
                                               makeTag("glyf"), makeTag("fpgm"), makeTag("hdmx")};
    for (int i = 0; i < TableCount; ++i) {
        FontTableReader* reader = face->table(kTables[i]);
        int32_t length = reader ? reader->length() : 0;
        key->tableLength[i] = length > 0 ? uint32_t(length) : 0;
        key->tableTag[i] = kTags[i];
    }
    // 3.
    uint32_t unitsPerEm = uint16_t(face->unitsPerEm());
    if (unitsPerEm < 16 || unitsPerEm > 16384)
        return kUnitsPerEm;
    key->unitsPerEm = int32_t(unitsPerEm);
    key->integerPpem = face->forcesIntegerPpem();
    key->longLoca = face->indexToLocFormat() != 0;
    int32_t lineGap = 0;
    face->lineMetrics(&key->ascender, &key->descender, &lineGap);
    key->hheaDescender = face->hheaDescender();
    if (key->tableLength[Maxp] < 32)
        return kMissingTable;
    const uint8_t* p = in.getFragment(makeTag("maxp"), 0, 32, in.client);
    if (!p)
        return kNoBytes;
    MaxpLimits& m = key->maxp;
    m.version = readU16(p) << 16 | readU16(p + 2);
    uint16_t* fields[] = {&m.numGlyphs, &m.maxPoints, &m.maxContours, &m.maxCompositePoints,
                          &m.maxCompositeContours, &m.maxZones, &m.maxTwilightPoints, &m.maxStorage,
                          &m.maxFunctionDefs, &m.maxInstructionDefs, &m.maxStackElements,
                          &m.maxSizeOfInstructions, &m.maxComponentElements, &m.maxComponentDepth};
    // The fields follow each other from byte 4 on, in the order listed above; the last is read at
    // 4 + 2 * 13 = 30 and ends the 32 bytes.
    for (uint32_t i = 0; i < 14; ++i)
        *fields[i] = uint16_t(readU16(p + 4 + 2 * i));
    // Released before the limits are checked, so the returns below leave no fragment held.
    in.releaseFragment(p, in.client);
    // 4.
    if (m.maxPoints > 65527 || m.maxCompositePoints > 65527 || m.maxContours >= 32768
        || m.maxCompositeContours >= 32768)
        return kBadBox;
    // 5.
    key->fontLayout = fontBlockLayout(m, key->tableLength[Cvt], key->tableLength[Fpgm], key->tableLength[Prep]);
    key->glyphLayout = glyphBlockLayout(m);
    if (key->glyphLayout.size > kMaxGlyphBlockBytes)
        return kBadBox;
    *fontBlockSize = key->fontLayout.size;
    *glyphBlockSize = key->glyphLayout.size;
    // 6.
    key->state = kFont;
    // Makes the first newTransformation copy the programs and run the font program; later sizes
    // skip both.
    key->isNewFont = true;
    key->hintingAvailable = true;
    return 0;
}

// Sets pointers, counts and the twilight zone but leaves the scales in the globals alone, so
// outline can call it again when a block has moved. Both blocks must be present.
void ScalerKey::bindBlocks(ScalerKeyInput& in)
{
    ScalerKey& key = *in.key;
    uint8_t* font = in.fontBlock;
    const FontBlockLayout& l = key.fontLayout;
    HintGlobals* g = reinterpret_cast<HintGlobals*>(font + l.globals);
    g->storage = reinterpret_cast<int32_t*>(font + l.storage);
    g->storageCount = key.maxp.maxStorage;
    g->cvt = reinterpret_cast<int32_t*>(font + l.cvt);
    g->cvtCount = l.cvtEntries;
    g->fpgm = font + l.fpgm;
    g->fpgmLength = l.fpgmLength;
    g->prep = font + l.prep;
    g->prepLength = l.prepLength;
    // The stack is the one array here that lies in the glyph block, so a reallocated glyph block
    // also needs rebinding.
    g->stack = reinterpret_cast<int32_t*>(in.glyphBlock + key.glyphLayout.stack);
    g->stackCount = key.glyphLayout.stackEntries;
    g->functions = reinterpret_cast<HintFunctionDef*>(font + l.functions);
    g->functionCount = key.maxp.maxFunctionDefs;
    g->instructionDefs = reinterpret_cast<HintInstructionDef*>(font + l.instructions);
    g->instructionDefCapacity = key.maxp.maxInstructionDefs;
    // Arrays in another block: nothing known about what they hold.
    g->wrote = programwrites::kAll;
    key.globals = g;
    key.twilight = reinterpret_cast<HintZone*>(font + l.twilightZone);
    *key.twilight = zoneOver(font + l.twilight, key.maxp.maxTwilightPoints, 1);
    key.laidOutFont = in.fontBlock;
    key.laidOutGlyph = in.glyphBlock;
}

int32_t ScalerKey::newTransformation(ScalerKeyInput& in, uint32_t* resultFlags)
{
    // 1.
    if (!in.key)
        return kNoKey;
    ScalerKey& key = *in.key;
    if (!in.fontBlock || !in.glyphBlock)
        return kNoWorkBlock;
    if (!(key.state & kFont))
        return kOutOfSequence;
    // 2. The globals are rebuilt; the programs stay where they were copied.
    // The instruction definitions of the font program outlive the sizes.
    HintGlobals* g = reinterpret_cast<HintGlobals*>(in.fontBlock + key.fontLayout.globals);
    // Read before the globals are reset below. A new font has no count yet, since its font program
    // has not run.
    uint32_t instructionDefs = key.isNewFont ? 0 : g->instructionDefCount;
    *g = HintGlobals();
    bindBlocks(in);
    g->instructionDefCount = instructionDefs;
    // 3.
    if (key.isNewFont) {
        // If copying fails, isNewFont stays true and the next call copies both programs again.
        int32_t code = copyTable(key.fragments, key.tableTag[Fpgm], g->fpgmLength, g->fpgm);
        if (!code)
            code = copyTable(key.fragments, key.tableTag[Prep], g->prepLength, g->prep);
        if (code) {
            *resultFlags |= requestflags::kHintingDropped;
            return code;
        }
    }
    // 4.
    g->pixelDiameter = in.pixelDiameter;
    setHintCompensation(*g);
    key.transformFlags = setTransformation(g->scales, key.integerPpem, in.matrix, key.unitsPerEm, in.pointSize,
                                           in.xResolution, in.yResolution);
    g->transformFlags = key.transformFlags;
    // 5.
    if (key.isNewFont) {
        if (runFontProgram(*g, *key.twilight) != 0) {
            // A failing font program does not stop the transformation: outline then loads glyphs
            // unhinted, and the program is not run again until newFont starts over.
            key.hintingAvailable = false;
            *resultFlags = (*resultFlags | requestflags::kHintingDropped) & ~requestflags::kAnchored;
        }
        key.isNewFont = false;
    }
    // 6. (The caches are marked to run by the caller when its own
    // transformation changes: a retry's enlarged size and the way back
    // restore what the control value program left at each.)
    key.prepPending = true;
    key.state = kFont | kTransformation;
    return 0;
}

int32_t ScalerKey::newGlyph(ScalerKeyInput& in, uint32_t glyph, GlyphOutputRecord& out)
{
    if (!in.key)
        return kNoKey;
    ScalerKey& key = *in.key;
    if ((key.state & (kFont | kTransformation)) != (kFont | kTransformation))
        return kOutOfSequence;
    if (glyph >= key.maxp.numGlyphs)
        return kGlyphIndex;
    key.glyph = uint16_t(glyph);
    out.glyph = uint16_t(glyph);
    key.state = kFont | kTransformation | kGlyph;
    return 0;
}

int32_t ScalerKey::gridFitOutline(ScalerKeyInput& in, GlyphOutputRecord& out, GlyphRequest& request)
{
    return outline(in, out, request, true);
}

int32_t ScalerKey::plainOutline(ScalerKeyInput& in, GlyphOutputRecord& out, GlyphRequest& request)
{
    return outline(in, out, request, false);
}

// Loads the glyph chosen by newGlyph and derives its advances. A failure leaves the state bits
// alone, so renderGlyph can follow a failed grid-fitted call with a plain one without repeating
// newGlyph.
int32_t ScalerKey::outline(ScalerKeyInput& in, GlyphOutputRecord& out, GlyphRequest& request, bool gridFit)
{
    // 1.
    if (!in.key)
        return kNoKey;
    ScalerKey& key = *in.key;
    if (!in.fontBlock || !in.glyphBlock)
        return kNoWorkBlock;
    if ((key.state & (kFont | kTransformation | kGlyph)) != (kFont | kTransformation | kGlyph))
        return kOutOfSequence;
    // 2.
    if (in.fontBlock != key.laidOutFont || in.glyphBlock != key.laidOutGlyph)
        bindBlocks(in);
    // 3.
    if (!key.hintingAvailable) {
        gridFit = false;
    } else {
        int32_t code = runControlValueProgramCached(key, in, request, gridFit);
        if (code) {
            key.hintingAvailable = false;
            request.result = (request.result | requestflags::kHintingDropped) & ~requestflags::kAnchored;
            return code;
        }
        request.result &= ~requestflags::kAnchored;
    }
    // 4.
    int32_t phantom[8] = {};
    int32_t code = loadGlyph(key, in, request, gridFit, &out.dropout, phantom);
    if (code)
        return code;
    // 5. Advances from the phantom points, 26.6 to 16.16.
    auto wide = [](int32_t v) { return int32_t(std::clamp<int64_t>(int64_t(v) * 1024, INT32_MIN, INT32_MAX)); };
    out.glyph = key.glyph;
    // The eight values are four x, y pairs: the first two span the horizontal advance, the last
    // two the vertical one. A distance of 640 in 26.6 is 10 pixels, and 640 * 1024 = 655360 is
    // 10.0 in 16.16.
    out.advanceX = wide(phantom[2] - phantom[0]);
    out.advanceY = wide(phantom[3] - phantom[1]);
    out.verticalX = wide(phantom[4] - phantom[6]);
    out.verticalY = wide(phantom[5] - phantom[7]);
    key.state = kFont | kTransformation | kGlyph | kOutline;
    return 0;
}

namespace {
// The flags start as the request's result word, and the callers copy them back after the run, so
// bits set earlier survive unless the interpreter clears them.
HintRequest hintRequestOf(const GlyphRequest& r)
{
    HintRequest h;
    h.mode = r.mode;
    h.xFactor = r.xFactor;
    h.yFactor = r.yFactor;
    h.flags = r.result;
    h.trace = r.trace;
    h.traceClient = r.traceClient;
    return h;
}
} // namespace

// Runs with an empty glyph zone and a request of its own, so the caller's trace and result flags
// do not reach the font program.
int32_t runFontProgram(HintGlobals& g, HintZone& twilight)
{
    HintZone none;
    HintRequest request;
    return HintingInterpreter::runFontProgram(twilight, none, g, request);
}

// The globals take over the default state whether or not the program succeeded; the returned code
// tells the two apart.
int32_t runControlValueProgram(HintGlobals& g, HintZone& twilight, HintZone& glyph, GlyphRequest& request)
{
    HintRequest h = hintRequestOf(request);
    int32_t code = HintingInterpreter::runControlValueProgram(twilight, glyph, g, h);
    request.result = h.flags;
    takeDefaultState(g);
    return code;
}

void takeDefaultState(HintGlobals& g)
{
    g.instructControl = g.defaultState.instructControl;
    // The scan word packs two values: 0x00020005 gives scanControl 5 from the low half and
    // scanType 2 from the high half.
    g.scanControl = g.defaultState.scan & 0xFFFF;
    g.scanType = int32_t(g.defaultState.scan >> 16);
}

// The scan settings the glyph program ended with replace those in the globals, also after an
// error, and stay until takeDefaultState loads the defaults again.
int32_t runGlyphProgram(HintGlobals& g, HintZone& twilight, HintZone& zone, const uint8_t* code, uint32_t length,
                        GlyphRequest& request)
{
    HintRequest h = hintRequestOf(request);
    HintGlyphResult r = HintingInterpreter::runGlyphProgram(twilight, zone, code, code + length, g, h);
    request.result = h.flags;
    g.scanControl = r.scanControl;
    g.scanType = int32_t(r.scanType);
    return r.error;
}

} // namespace fontengine
