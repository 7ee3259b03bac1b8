/*
 * Parses a CFF table into a CffFont, keeping INDEX structures as positions only and reading
 * entries through the table reader when asked. Opening goes through the header and four leading
 * INDEXes in file order, since each begins where the last one ends, then runs the Top DICT, which
 * supplies the other offsets. The DICT parser collects operands on a stack and writes each
 * operator's result straight into the font's Top, Private and matrix fields. In CID-keyed fonts
 * the Private DICT waits for selectFontDict, which has to run before a glyph's local subroutines
 * or private values are used. Failures go to one shared error word, tested between stages.
 */
#include "text/engine/fonts/cff/CffFont.h"

#include "text/engine/fonts/cff/CffNumbers.h"
#include "text/engine/fonts/cff/CffOperandStack.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/tables/FontTableReader.h"

#include <new>

namespace fontengine {

namespace {

constexpr int32_t kDefaultFontMatrix[6] = {1073742, 0, 0, 1073742, 0, 0};  // 0.001 in 2.30

// The first operands, up to the capacity, summed into absolute values.
void readDeltaArray(CffOperandStack& stack, CffBlueArray& array, uint32_t capacity)
{
    // Operands past the capacity are dropped without an error; the capacity must not exceed the 14
    // slots of the array.
    uint32_t n = stack.count() < capacity ? stack.count() : capacity;
    // The running sum is 64 bits wide and only the stored value is clamped, so a large delta
    // cannot wrap and later deltas still count from the true sum. Operands 10, 5, -3 are stored as
    // 10, 15, 12.
    int64_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += stack.fixedAt(i);
        array.values[i] = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
    }
    array.count = n;
}

} // namespace

// One DICT's operators applied to the font's Top and Private values.
struct CffDictParser {
    CffFont& font;
    CffOperandStack stack;
    // Base for the Subrs operand, which counts from the start of the Private DICT. It is taken
    // before the run, so a Private operator met in the same DICT does not move it.
    uint32_t privateStart = 0;

    // Whether the target is the Top or the Private record depends on the operator number alone,
    // not on which DICT is being run.
    void apply(uint32_t op)
    {
        CffTopDict& t = font.m_top;
        CffPrivateDict& p = font.m_private;
        uint32_t* error = font.m_error;
        switch (op) {
        case 0: t.version = stack.popInteger(); break;
        case 1: t.notice = stack.popInteger(); break;
        case 2: t.fullName = stack.popInteger(); break;
        case 3: t.familyName = stack.popInteger(); break;
        case 4: t.weight = stack.popInteger(); break;
        case 5:
            // The last operand is on top of the stack, so the box is filled from the end.
            for (int i = 3; i >= 0; --i)
                t.fontBBox[i] = stack.popFixed();
            break;
        case 6: readDeltaArray(stack, p.blueValues, 14); break;
        case 7: readDeltaArray(stack, p.otherBlues, 10); break;
        case 8: readDeltaArray(stack, p.familyBlues, 14); break;
        case 9: readDeltaArray(stack, p.familyOtherBlues, 10); break;
        case 10: p.stdHW = stack.popFixed(); break;
        case 11: p.stdVW = stack.popFixed(); break;
        case 13: t.uniqueId = stack.popInteger(); break;
        case 14: case 15: case 16: break;  // XUID, charset, Encoding
        case 17: t.charStrings = uint32_t(stack.popInteger()); break;
        case 18: {
            // The DICT holds size, then offset, so the offset comes off first. The flag records
            // that the operator was present; loadPrivate tests it rather than the two numbers.
            t.privateOffset = uint32_t(stack.popInteger());
            t.privateSize = uint32_t(stack.popInteger());
            t.hasPrivate = true;
            break;
        }
        // With the Private DICT at 1000, an operand of 50 is stored as 1050.
        case 19: p.subrs = privateStart + uint32_t(stack.popInteger()); break;
        case 20: p.defaultWidthX = stack.popFixed(); break;
        case 21: p.nominalWidthX = stack.popFixed(); break;
        default: break;  // 12 is the escape; other bytes are no operators here
        }
        (void)error;
    }

    void applyEscape(uint32_t e)
    {
        CffTopDict& t = font.m_top;
        CffPrivateDict& p = font.m_private;
        uint32_t* error = font.m_error;
        // Bytes above 41 are an error, while unlisted ones up to 41 reach the default case and are
        // ignored.
        if (e > 41) {
            setEngineError(error, errors::kCffDictEscape);
            return;
        }
        switch (e) {
        case 0: t.legalNotice = stack.popInteger(); break;
        case 1: t.isFixedPitch = stack.popInteger(); break;
        case 5: t.paintType = stack.popInteger(); break;
        case 17: p.languageGroup = stack.popInteger(); break;
        case 21: t.postScript = stack.popInteger(); break;
        case 22: t.baseFontName = stack.popInteger(); break;
        case 32: t.cidFontRevision = stack.popInteger(); break;
        case 34: t.cidCount = stack.popInteger(); break;
        case 35: t.uidBase = stack.popInteger(); break;
        case 38: t.fontName = stack.popInteger(); break;
        case 2: t.italicAngle = stack.popFixed(); break;
        case 3: t.underlinePosition = stack.popFixed(); break;
        case 4: t.underlineThickness = stack.popFixed(); break;
        case 8: t.strokeWidth = stack.popFixed(); break;
        case 10: p.blueShift = stack.popFixed(); break;
        case 11: p.blueFuzz = stack.popFixed(); break;
        case 31: t.cidFontVersion = stack.popFixed(); break;
        case 6: {
            int32_t type = stack.popInteger();
            if (type != 2 && type != 3)
                setEngineError(error, errors::kCffCharstringType);
            break;
        }
        case 7:
            // Read as 2.30 because 16.16 is too coarse here: 0.001 would become 66 / 65536, off by
            // about 0.7 percent.
            for (int i = 5; i >= 0; --i)
                font.m_fontMatrix[i] = stack.popFraction();
            break;
        case 9: {
            // A negative scale is popped but not stored, so the value already there stays.
            int32_t scale = stack.popFixed();
            if (scale >= 0)
                p.blueScale = scale;
            break;
        }
        case 12: readDeltaArray(stack, p.stemSnapH, 12); break;
        case 13: readDeltaArray(stack, p.stemSnapV, 12); break;
        case 15: stack.popFixed(); break;
        case 16:
            if (stack.popInteger() != -1)
                setEngineError(error, errors::kCffOperator16);
            break;
        case 20: case 24: case 25: case 26: case 27: case 28: case 29: case 39:
            setEngineError(error, errors::kCffUnsupportedFlavour);
            break;
        case 23: break;  // operands dropped
        case 30:
            // Registry, ordering and supplement are pushed in that order and so popped in reverse.
            // The flag sends open down the FDArray path and makes selectFontDict active.
            t.supplement = stack.popInteger();
            t.ordering = stack.popInteger();
            t.registry = stack.popInteger();
            t.cid = true;
            break;
        case 33:
            if (stack.popInteger() != 0)
                setEngineError(error, errors::kCffCidFontType);
            break;
        case 36: t.fdArray = uint32_t(stack.popInteger()); break;
        case 37: t.fdSelect = uint32_t(stack.popInteger()); break;
        default: break;
        }
    }

    // 1-5. Operands and operators until the range ends or an error stops it.
    void run(CffRange range)
    {
        FontTableReader* r = font.m_reader;
        uint32_t* error = font.m_error;
        // Held in 64 bits so that a start plus length beyond 32 bits does not wrap and end the
        // loop early.
        uint64_t end = uint64_t(range.start) + range.length;
        uint64_t at = range.start;
        while (at < end && !*error) {
            uint32_t pos = uint32_t(at);
            uint32_t b0 = r->readU8(error, pos);
            uint32_t used = 1;
            if (b0 >= 32 && b0 <= 246) {
                // One byte covers -107 to 107: byte 139 is 0 and byte 239 is 100.
                stack.pushInteger(int32_t(b0) - 139);
            } else if (b0 >= 247 && b0 <= 250) {
                // Two bytes cover 108 to 1131: 247, 0 gives 108 and 250, 255 gives 3 * 256 + 255 +
                // 108 = 1131.
                stack.pushInteger(int32_t(b0 - 247) * 256 + r->readU8(error, pos + 1) + 108);
                used = 2;
            } else if (b0 >= 251 && b0 <= 254) {
                // The mirror image, -108 down to -1131.
                stack.pushInteger(-int32_t(b0 - 251) * 256 - r->readU8(error, pos + 1) - 108);
                used = 2;
            } else if (b0 == 28) {
                stack.pushInteger(r->readS16(error, pos + 1));
                used = 3;
            } else if (b0 == 29) {
                stack.pushInteger(r->readS32(error, pos + 1));
                used = 5;
            } else if (b0 == 30) {
                // The parser reports the length of the number after its prefix; the one added
                // below is the prefix byte 30 itself.
                CffNumber n = parseCffReal(error, r, pos + 1, &used);
                used += 1;
                stack.push(n.value, n.type);
            } else if ((b0 >= 22 && b0 <= 27) || b0 == 31 || b0 == 255) {
                setEngineError(error, errors::kCffDictByte);
                return;
            } else if (b0 == 12) {
                applyEscape(r->readU8(error, pos + 1));
                // Cleared after each operator, so surplus operands cannot reach the next one.
                stack.clear();
                used = 2;
            } else {
                // Only bytes 0 to 11 and 13 to 21 arrive here.
                apply(b0);
                stack.clear();
            }
            at += used;
        }
        // A token can start inside the range and finish outside it: byte 28 as the last byte of a
        // DICT moves the position two bytes past the end.
        if (at > end)
            setEngineError(error, errors::kCffDictOverrun);
    }
};

// The font keeps all three pointers and reads through the reader at each later lookup, so they
// must outlive it; release does not free the reader. Positions count from the first header byte.
CffFont* CffFont::open(FontEngineContext* context, uint32_t* error, FontTableReader* cff)
{
    // 1. The record with its defaults.
    void* block = allocateZeroed(context, sizeof(CffFont));
    if (!block) {
        setEngineError(error, errors::kCffNoMemory);
        return nullptr;
    }
    // The constructor sets the defaults that are not zero, such as -1 for absent strings, which
    // zeroed memory alone would not give.
    CffFont* font = new (block) CffFont();
    font->m_context = context;
    font->m_error = error;
    font->m_reader = cff;
    for (int i = 0; i < 6; ++i)
        font->m_fontMatrix[i] = kDefaultFontMatrix[i];

    // 2. The header.
    font->m_major = cff->readU8(error, 0);
    font->m_minor = cff->readU8(error, 1);
    font->m_headerSize = cff->readU8(error, 2);
    font->m_offSize = cff->readU8(error, 3);
    if (!*error && font->m_major != 1)
        setEngineError(error, errors::kCffVersion);

    // 3. Name, Top DICT, String and Global Subr INDEXes, one after another.
    if (!*error) {
        // Starting at the header's own size skips extra bytes in a longer header.
        font->m_names = font->readIndex(font->m_headerSize);
        if (!*error && font->m_names.count != 1)
            setEngineError(error, errors::kCffNameCount);
    }
    if (!*error) {
        // Each end is the next start, so the order is fixed. An error in any of the three is
        // caught by the test before the Top DICT is parsed.
        font->m_topDicts = font->readIndex(font->m_names.end);
        font->m_strings = font->readIndex(font->m_topDicts.end);
        font->m_globalSubrs = font->readIndex(font->m_strings.end);
    }
    // 4. Top DICT entry 0.
    if (!*error)
        font->parseDict(font->entry(font->m_topDicts, 0));
    // Position 0 is the header, so 0 can stand for a missing operator.
    if (!*error && font->m_top.charStrings == 0)
        setEngineError(error, errors::kCffNoCharStrings);
    // 5. The Top DICT's matrix, the CharStrings.
    for (int i = 0; i < 6; ++i)
        font->m_topFontMatrix[i] = font->m_fontMatrix[i];
    if (!*error)
        font->m_charStrings = font->readIndex(font->m_top.charStrings);
    // 6. CID-keyed: the FDArray; otherwise the Private DICT now.
    if (!*error && font->m_top.cid) {
        if (font->m_top.fdArray) {
            font->m_fdArray = font->readIndex(font->m_top.fdArray);
            // fontDictOf reads dictionary numbers from single bytes, so 256 is the most that can
            // be addressed.
            if (!*error && (font->m_fdArray.count < 1 || font->m_fdArray.count > 256))
                setEngineError(error, errors::kCffFdArrayCount);
        }
    } else if (!*error) {
        font->loadPrivate();
    }
    if (*error) {
        font->release();
        return nullptr;
    }
    return font;
}

void CffFont::release()
{
    // Copied out first, because the member is gone once the destructor has run.
    FontEngineContext* context = m_context;
    this->~CffFont();
    context->free(context, this);
}

// Big-endian: bytes 01 2C with size 2 give 300. Sizes are 1 to 4, which readIndex ensures, so no
// bits are shifted out.
uint32_t CffFont::readOffset(uint32_t position, uint32_t size)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value = value << 8 | m_reader->readU8(m_error, position + i);
    return value;
}

// Works out the layout only; the offsets are checked by entry at each lookup.
CffIndex CffFont::readIndex(uint32_t position)
{
    CffIndex index;
    index.count = m_reader->readU16(m_error, position);
    if (index.count == 0) {
        // An empty INDEX is just its two count bytes, with no offset size or offsets after them.
        index.end = position + 2;
        return index;
    }
    index.offSize = m_reader->readU8(m_error, position + 2);
    if (index.offSize < 1 || index.offSize > 4) {
        setEngineError(m_error, errors::kCffOffSize);
        index.offSize = 1;
    }
    index.offsetArray = position + 3;
    // Offsets count from the byte before the data, hence the minus one. At position 100 with 3
    // entries of 2-byte offsets, the array fills 103 to 110, the base is 110, and offset 1 leads
    // to 111.
    index.dataBase = uint32_t(uint64_t(position) + 3 + uint64_t(index.offSize) * (index.count + 1) - 1);
    // There is one more offset than entries, and the last marks the end: in that example an offset
    // of 21 gives 131.
    index.end = index.dataBase + readOffset(index.offsetArray + index.offSize * index.count, index.offSize);
    return index;
}

CffRange CffFont::entry(const CffIndex& index, uint32_t i)
{
    if (i >= index.count) {
        setEngineError(m_error, errors::kCffIndexEntry);
        return {};
    }
    uint32_t first = readOffset(index.offsetArray + index.offSize * i, index.offSize);
    uint32_t next = readOffset(index.offsetArray + index.offSize * (i + 1), index.offSize);
    // Data starts at offset 1, so 0 is malformed, and a falling pair would wrap the length. Equal
    // offsets pass as an empty entry.
    if (next < first || first == 0) {
        setEngineError(m_error, errors::kCffIndexEntry);
        return {};
    }
    return {index.dataBase + first, next - first};
}

void CffFont::parseDict(CffRange range)
{
    CffDictParser parser{*this, CffOperandStack(m_error), 0};
    parser.privateStart = m_top.privateOffset;
    parser.run(range);
}

// Both are reset together: a Private DICT without Subrs leaves the local INDEX untouched, so the
// previous dictionary's subroutines would otherwise stay in use.
void CffFont::resetPrivate() { m_private = CffPrivateDict(); m_localSubrs = CffIndex(); }

// Writes over the current private values without resetting them, so it needs a new font or a
// resetPrivate call first.
bool CffFont::loadPrivate()
{
    if (!m_top.hasPrivate) {
        setEngineError(m_error, errors::kCffNoPrivate);
        return false;
    }
    parseDict({m_top.privateOffset, m_top.privateSize});
    if (!*m_error && m_private.subrs)
        m_localSubrs = readIndex(m_private.subrs);
    return !*m_error;
}

uint32_t CffFont::fontDictOf(uint32_t glyph)
{
    if (!m_top.fdSelect)
        return 0;
    uint32_t at = m_top.fdSelect;
    uint32_t format = m_reader->readU8(m_error, at);
    // Format 0 has one byte per glyph after the format byte, so glyph 5 is at offset 6.
    if (format == 0)
        return m_reader->readU8(m_error, at + 1 + glyph);
    if (format != 3) {
        setEngineError(m_error, errors::kCffFdSelectFormat);
        return 0;
    }
    // Format 3 has three-byte ranges: first glyph, then dictionary. With ranges starting at 0 and
    // 10 and a sentinel of 50, glyph 12 fails the first range and matches the second.
    uint32_t ranges = m_reader->readU16(m_error, at + 1);
    for (uint32_t i = 0; i < ranges && !*m_error; ++i) {
        uint32_t record = at + 3 + 3 * i;
        uint32_t first = m_reader->readU16(m_error, record);
        uint32_t next = m_reader->readU16(m_error, record + 3);  // the next range's first, or the sentinel
        if (first >= m_charStrings.count)
            break;
        if (first <= glyph && glyph < next)
            return m_reader->readU8(m_error, record + 2);
    }
    // No range held the glyph. The 0 returned here is also a real dictionary number, so callers
    // must test the error word.
    setEngineError(m_error, errors::kCffFdSelectRange);
    return 0;
}

// False covers a font that is not CID-keyed, a dictionary that is already current and a failure;
// only the error word tells the last one apart.
bool CffFont::selectFontDict(uint32_t glyph)
{
    if (!m_top.cid)
        return false;
    uint32_t dict = fontDictOf(glyph);
    if (*m_error)
        return false;
    // The current number starts at -1, which no dictionary has, so the first glyph loads one.
    if (int32_t(dict) == m_currentDict)
        return false;
    // A new dictionary: defaults, the Top DICT's matrix, its own DICT and
    // Private DICT.
    resetPrivate();
    // Otherwise a dictionary without its own matrix would inherit the one left by the previous
    // dictionary.
    for (int i = 0; i < 6; ++i)
        m_fontMatrix[i] = m_topFontMatrix[i];
    // Cleared so that a dictionary without a Private operator fails in loadPrivate instead of
    // reloading the previous one's.
    m_top.hasPrivate = false;
    parseDict(entry(m_fdArray, dict));
    if (*m_error || !loadPrivate()) {
        // The private values may be partly filled now, so no dictionary may count as current.
        m_currentDict = -1;
        return false;
    }
    m_currentDict = int32_t(dict);
    return true;
}

bool CffFont::hasLowContrast() const
{
    // An absent StdHW is -1 and gives false. Doubling is done in 64 bits because it can exceed 32.
    // With StdHW 40, a StdVW of 80 is false and 81 is true.
    return m_private.stdHW > 0 && int64_t(m_private.stdVW) > 2 * int64_t(m_private.stdHW);
}

} // namespace fontengine
