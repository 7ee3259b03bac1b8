/*
 * Runs a glyph's Type 2 charstring and sends its contours to a path sink, gathering stems, the
 * hint mask and the advance width on the way. run decodes bytes, pushing numbers on the operand
 * stack and handing operators to operate or escape. Subroutines push a mapped byte range on
 * m_levels but share the operand stack, current point and hints with their caller. Failures go
 * into one error word shared with the font, which ends the loop, and the mappings are released
 * before run returns.
 */
#include "text/engine/fonts/cff/CffCharStringInterpreter.h"

#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/core/EngineErrors.h"

#include <cstdlib>

namespace fontengine {

namespace {
// Wraps on overflow; the unsigned sum avoids the undefined behaviour of signed overflow.
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
} // namespace

CffCharStringInterpreter::CffCharStringInterpreter(FontEngineContext* context, uint32_t* error)
    : m_context(context), m_error(error), m_stack(error), m_hStems(context, error), m_vStems(context, error)
{
}

int32_t CffCharStringInterpreter::subroutineBias(uint32_t count)
{
    // Stored subroutine numbers are offset so that short operands reach more of them: with 100
    // subroutines, operand -107 calls number 0.
    return count < 1240 ? 107 : count < 33900 ? 1131 : 32768;
}

bool CffCharStringInterpreter::open(CffFont* font, uint32_t start, uint32_t length)
{
    // m_depth counts the glyph's own charstring too, so kMaxSubroutineDepth calls can nest inside
    // it.
    if (m_depth > kMaxSubroutineDepth) {
        setEngineError(m_error, errors::kCharstringNesting);
        return false;
    }
    Buffer& b = m_levels[m_depth];
    b.mapping = TableMapping();
    b.mapping.offset = start;
    // A length too large for int32_t is clamped here and then refused by the comparison below, as
    // is a mapping that comes back shorter than asked.
    b.mapping.length = length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
    b.position = 0;
    font->reader()->map(m_error, b.mapping);
    if (*m_error || uint32_t(b.mapping.length) != length) {
        // m_depth has not been raised yet, so releaseAll would not reach this mapping.
        if (b.mapping.handle)
            font->reader()->unmap(b.mapping);
        setEngineError(m_error, errors::kCharstringPastTable);
        return false;
    }
    ++m_depth;
    return true;
}

void CffCharStringInterpreter::releaseAll(CffFont* font)
{
    while (m_depth > 0) {
        Buffer& b = m_levels[--m_depth];
        if (b.mapping.handle)
            font->reader()->unmap(b.mapping);
    }
}

// The width is an optional extra operand at the bottom of the stack, before the first operator
// that clears it. It is a difference from the nominal width: -20 with a nominal 500 gives 480.
// Later operators find m_widthSeen set and leave the width alone.
void CffCharStringInterpreter::takeWidth(uint32_t extraOperands)
{
    if (m_widthSeen)
        return;
    m_widthSeen = true;
    if (extraOperands > 0)
        m_width = add(m_nominalWidth, arg(0));
}

// Operands are gaps and thicknesses in turn, each counted from the last edge: 10 20 30 5 gives
// stems 10 to 30 and 60 to 65. 'first' skips a width operand.
void CffCharStringInterpreter::addStems(GrowableArray<CffStem>& stems, uint32_t first)
{
    int32_t edge = 0;
    for (uint32_t i = first; i + 1 < m_stack.count(); i += 2) {
        int32_t lower = add(edge, arg(i));
        int32_t upper = add(lower, arg(i + 1));
        stems.append({false, lower, upper, 0, 0});
        edge = upper;
    }
}

void CffCharStringInterpreter::readMask(CffHintMask& mask)
{
    // The mask has one bit per stem, horizontal and vertical together, so all stems must be added
    // before it is read. Nine stems take two bytes; a wrong count would leave mask bytes to be run
    // as operators.
    uint32_t stems = m_hStems.count() + m_vStems.count();
    if (stems > kMaxStems) {
        setEngineError(m_error, errors::kCharstringHintCount);
        return;
    }
    mask.bitCount = stems;
    mask.byteCount = (stems + 7) / 8;
    Buffer& b = m_levels[m_depth - 1];
    for (uint32_t i = 0; i < mask.byteCount; ++i) {
        if (b.position >= uint32_t(b.mapping.length)) {
            setEngineError(m_error, errors::kCharstringPastEnd);
            return;
        }
        mask.bits[i] = b.mapping.pointer[b.position++];
    }
    mask.valid = true;
    mask.isNew = true;
}

void CffCharStringInterpreter::startContour()
{
    // A line or curve with no move before it starts its contour at the current point.
    if (!m_open) {
        m_sink->moveTo(m_x, m_y);
        m_open = true;
    }
}

void CffCharStringInterpreter::moveTo(int32_t x, int32_t y)
{
    // Charstrings have no close operator: a new move, or endchar, ends the open contour.
    if (m_open)
        m_sink->closePath();
    m_x = x;
    m_y = y;
    m_sink->moveTo(x, y);
    m_open = true;
}

void CffCharStringInterpreter::lineTo(int32_t x, int32_t y)
{
    startContour();
    m_x = x;
    m_y = y;
    m_sink->lineTo(x, y);
}

void CffCharStringInterpreter::curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
{
    startContour();
    m_x = x3;
    m_y = y3;
    m_sink->curveTo(x1, y1, x2, y2, x3, y3);
}

void CffCharStringInterpreter::flex(uint32_t op)
{
    // Twelve slots (x1, y1 ... x6, y6); a slot with an operand moves from
    // the previous value on its axis, one without keeps it.
    int32_t startX = m_x, startY = m_y;
    int32_t slot[12];
    uint32_t next = 0;
    int32_t x = m_x, y = m_y;
    auto take = [&](bool has, bool isX) {
        int32_t& axis = isX ? x : y;
        if (has)
            axis = add(axis, arg(next++));
        return axis;
    };
    // True marks a slot that takes an operand: seven for hflex, nine for hflex1. The others repeat
    // the last value on their axis.
    static const bool kHflex[12] = {1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0};
    static const bool kHflex1[12] = {1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0};
    switch (op) {
    case 34:   // hflex
    case 36: { // hflex1
        const bool* uses = op == 34 ? kHflex : kHflex1;
        for (int i = 0; i < 12; ++i) {
            // hflex's second curve comes back down as the first went up: its
            // control point y5 is the start's y, as the published format says.
            if (op == 34 && i == 9)
                y = startY;
            slot[i] = take(uses[i], i % 2 == 0);
        }
        slot[11] = startY;
        break;
    }
    case 35:  // flex
        for (int i = 0; i < 12; ++i)
            slot[i] = take(true, i % 2 == 0);
        break;
    default: {  // flex1
        for (int i = 0; i < 10; ++i)
            slot[i] = take(true, i % 2 == 0);
        // The last operand of flex1 belongs to the axis that moved further over the first five
        // points; the other axis returns to its start. With dx = 50 and dy = 3 it is an x, and the
        // end's y is startY. A tie makes it a y.
        int64_t dx = int64_t(slot[8]) - startX, dy = int64_t(slot[9]) - startY;
        if (std::llabs(dx) > std::llabs(dy)) {
            slot[10] = add(slot[8], arg(next));
            slot[11] = startY;
        } else {
            slot[10] = startX;
            slot[11] = add(slot[9], arg(next));
        }
        break;
    }
    }
    curveTo(slot[0], slot[1], slot[2], slot[3], slot[4], slot[5]);
    curveTo(slot[6], slot[7], slot[8], slot[9], slot[10], slot[11]);
}

bool CffCharStringInterpreter::escape(uint32_t op)
{
    if (op >= 34 && op <= 37)
        flex(op);
    m_stack.clear();
    return true;
}

bool CffCharStringInterpreter::operate(CffFont* font, uint32_t op)
{
    uint32_t n = m_stack.count();
    switch (op) {
    case 1:
    case 18:  // hstem, hstemhm
        // Stem operands come in pairs, so an odd count means a width lies in front; addStems then
        // starts at operand 1.
        takeWidth(n % 2);
        addStems(m_hStems, n % 2);
        break;
    case 3:
    case 23:  // vstem, vstemhm
        takeWidth(n % 2);
        addStems(m_vStems, n % 2);
        break;
    case 19:
    case 20: {  // hintmask, cntrmask: operands left are vertical stems
        takeWidth(n % 2);
        addStems(m_vStems, n % 2);
        if (op == 19) {
            readMask(m_mask);
        } else {
            // The counter mask is not kept, but its bytes must still be consumed for decoding to
            // go on at the next operator.
            CffHintMask scratch;
            readMask(scratch);
        }
        break;
    }
    case 21:  // rmoveto
        takeWidth(n > 2 ? 1 : 0);
        // The deltas are taken from the top of the stack, so a width beneath them does not shift
        // them.
        moveTo(add(m_x, arg(n - 2)), add(m_y, arg(n - 1)));
        break;
    case 22:  // hmoveto
        takeWidth(n > 1 ? 1 : 0);
        moveTo(add(m_x, arg(n - 1)), m_y);
        break;
    case 4:  // vmoveto
        takeWidth(n > 1 ? 1 : 0);
        moveTo(m_x, add(m_y, arg(n - 1)));
        break;
    case 5:  // rlineto
        for (uint32_t i = 0; i + 1 < n; i += 2)
            lineTo(add(m_x, arg(i)), add(m_y, arg(i + 1)));
        break;
    case 6:
    case 7: {  // hlineto, vlineto
        bool horizontal = op == 6;
        // The direction alternates with each operand: 10 20 30 under hlineto goes 10 across, 20 up
        // and 30 across.
        for (uint32_t i = 0; i < n; ++i, horizontal = !horizontal) {
            if (horizontal)
                lineTo(add(m_x, arg(i)), m_y);
            else
                lineTo(m_x, add(m_y, arg(i)));
        }
        break;
    }
    case 8:
    case 24: {  // rrcurveto, rcurveline
        uint32_t i = 0;
        // rcurveline curves only while eight operands remain, which saves two for its line: 14
        // operands make two curves and a line.
        for (; i + 6 <= n && (op == 8 || n - i >= 8); i += 6) {
            int32_t x1 = add(m_x, arg(i)), y1 = add(m_y, arg(i + 1));
            int32_t x2 = add(x1, arg(i + 2)), y2 = add(y1, arg(i + 3));
            curveTo(x1, y1, x2, y2, add(x2, arg(i + 4)), add(y2, arg(i + 5)));
        }
        if (op == 24 && i + 2 <= n)
            lineTo(add(m_x, arg(i)), add(m_y, arg(i + 1)));
        break;
    }
    case 25: {  // rlinecurve
        uint32_t i = 0;
        // Lines stop when six operands are left for the curve: 10 operands make two lines and a
        // curve.
        for (; i + 2 <= n && n - i > 6; i += 2)
            lineTo(add(m_x, arg(i)), add(m_y, arg(i + 1)));
        if (i + 6 <= n) {
            int32_t x1 = add(m_x, arg(i)), y1 = add(m_y, arg(i + 1));
            int32_t x2 = add(x1, arg(i + 2)), y2 = add(y1, arg(i + 3));
            curveTo(x1, y1, x2, y2, add(x2, arg(i + 4)), add(y2, arg(i + 5)));
        }
        break;
    }
    case 26:
    case 27: {  // vvcurveto, hhcurveto
        uint32_t i = 0;
        int32_t first = 0;
        // An odd operand shifts the first curve's start tangent on the other axis; it is zeroed
        // after that curve.
        if (n % 2)
            first = arg(i++);
        bool vertical = op == 26;
        for (; i + 4 <= n; i += 4) {
            int32_t x1 = vertical ? add(m_x, first) : add(m_x, arg(i));
            int32_t y1 = vertical ? add(m_y, arg(i)) : add(m_y, first);
            int32_t x2 = add(x1, arg(i + 1)), y2 = add(y1, arg(i + 2));
            int32_t x3 = vertical ? x2 : add(x2, arg(i + 3));
            int32_t y3 = vertical ? add(y2, arg(i + 3)) : y2;
            curveTo(x1, y1, x2, y2, x3, y3);
            first = 0;
        }
        break;
    }
    case 30:
    case 31: {  // vhcurveto, hvcurveto
        bool horizontal = op == 31;
        for (uint32_t i = 0; i + 4 <= n; i += 4, horizontal = !horizontal) {
            bool last = n - i < 8;
            // Each curve starts along one axis and ends along the other. A fifth operand on the
            // last one moves its end point off that axis: nine operands make a plain curve, then
            // one that uses all five left.
            int32_t final = last && n - i == 5 ? arg(i + 4) : 0;
            int32_t x1 = horizontal ? add(m_x, arg(i)) : m_x;
            int32_t y1 = horizontal ? m_y : add(m_y, arg(i));
            int32_t x2 = add(x1, arg(i + 1)), y2 = add(y1, arg(i + 2));
            int32_t x3 = horizontal ? add(x2, final) : add(x2, arg(i + 3));
            int32_t y3 = horizontal ? add(y2, arg(i + 3)) : add(y2, final);
            curveTo(x1, y1, x2, y2, x3, y3);
        }
        break;
    }
    case 10:
    case 29: {  // callsubr, callgsubr
        bool local = op == 10;
        uint32_t count = local ? font->localSubrCount() : font->globalSubrCount();
        int32_t index = add(m_stack.popInteger(), subroutineBias(count));
        if (*m_error)
            return false;
        CffRange range = local ? font->localSubr(uint32_t(index)) : font->globalSubr(uint32_t(index));
        if (*m_error)
            return false;
        if (m_depth > kMaxSubroutineDepth || !open(font, range.start, range.length)) {
            setEngineError(m_error, errors::kCharstringSubroutine);
            return false;
        }
        return true;  // the stack carries over into the subroutine
    }
    case 11:  // return
        // The loop in run reads m_levels[m_depth - 1], so the outermost level must not be popped
        // here.
        if (m_depth <= 1) {
            setEngineError(m_error, errors::kCharstringReturnAtTop);
            return false;
        }
        {
            Buffer& b = m_levels[--m_depth];
            // The caller's level kept its own position, so decoding resumes right after the call
            // operator.
            font->reader()->unmap(b.mapping);
        }
        return true;  // operands stay for the caller
    case 14: {  // endchar
        uint32_t rest = n;
        // One operand is a lone width; five are a width and the four of an accent composition,
        // which is refused below with or without the width.
        if (!m_widthSeen && (n == 1 || n == 5)) {
            takeWidth(1);
            --rest;
        } else {
            m_widthSeen = true;
        }
        if (rest >= 2) {
            setEngineError(m_error, errors::kCharstringComposition);
            return false;
        }
        if (m_open)
            m_sink->closePath();
        m_open = false;
        m_ended = true;
        break;
    }
    default:
        break;
    }
    // Subroutine calls and returns left earlier, so operands passed across them survive; the other
    // operators start the next one with an empty stack.
    m_stack.clear();
    return !*m_error;
}

bool CffCharStringInterpreter::run(CffFont* font, CffPathSink* sink, uint32_t glyph, int32_t* width)
{
    // The loop below watches only m_error, so a font reporting to another word could fail
    // unnoticed.
    if (font->errorWord() != m_error) {
        setEngineError(m_error, errors::kCharstringErrorWord);
        return false;
    }
    m_sink = sink;
    m_stack.clear();
    m_hStems.clear();
    m_vStems.clear();
    m_mask = CffHintMask();
    m_depth = 0;
    m_x = m_y = 0;
    // Stays the result when the charstring carries no width of its own.
    m_width = font->privateDict().defaultWidthX;
    m_nominalWidth = font->privateDict().nominalWidthX;
    m_widthSeen = m_open = m_ended = false;
    // An index past the last glyph draws glyph 0 instead of failing.
    if (glyph >= font->glyphCount())
        glyph = 0;
    CffRange main = font->charstring(glyph);
    if (*m_error || !open(font, main.start, main.length)) {
        releaseAll(font);
        return false;
    }
    uint32_t tokens = 0;
    while (!m_ended && !*m_error) {
        // The nesting limit bounds depth, not work: subroutines that each call others many times
        // multiply. The budget counts tokens over all levels.
        if (++tokens >= kTokenBudget) {
            setEngineError(m_error, errors::kCharstringBudget);
            break;
        }
        // Looked up again for each token, because a call or return changes the current level.
        Buffer& b = m_levels[m_depth - 1];
        uint32_t length = uint32_t(b.mapping.length);
        if (b.position >= length) {
            // Running out of bytes counts as a return inside a subroutine and as endchar at the
            // top level.
            if (!operate(font, m_depth > 1 ? 11 : 14))
                break;
            continue;
        }
        const uint8_t* p = b.mapping.pointer;
        uint32_t b0 = p[b.position++];
        auto next = [&]() -> uint32_t {
            if (b.position >= length) {
                setEngineError(m_error, errors::kCharstringPastEnd);
                return 0;
            }
            return p[b.position++];
        };
        if (b0 >= 32 && b0 <= 246) {
            // One byte covers -107 to 107: 139 is 0.
            m_stack.pushInteger(int32_t(b0) - 139);
        } else if (b0 >= 247 && b0 <= 250) {
            // Two bytes cover 108 to 1131: 247 0 is 108 and 250 255 is 3 x 256 + 255 + 108 = 1131.
            // The next branch mirrors this for -108 to -1131.
            m_stack.pushInteger(int32_t(b0 - 247) * 256 + int32_t(next()) + 108);
        } else if (b0 >= 251 && b0 <= 254) {
            m_stack.pushInteger(-int32_t(b0 - 251) * 256 - int32_t(next()) - 108);
        } else if (b0 == 28) {
            uint32_t hi = next();
            // The cast to int16_t restores the sign: FF FE is -2.
            m_stack.pushInteger(int16_t(hi << 8 | next()));
        } else if (b0 == 255) {
            uint32_t v = next() << 24;
            v |= next() << 16;
            v |= next() << 8;
            v |= next();
            // The four bytes are already 16.16: 00 01 80 00 is 1.5.
            m_stack.push(int32_t(v), CffOperandStack::Type::Fixed);
        } else if (b0 == 12) {
            escape(next());
        } else {
            operate(font, b0);
        }
    }
    *width = m_width;
    // endchar may come inside a subroutine, so several levels can still be mapped here.
    releaseAll(font);
    return !*m_error;
}

} // namespace fontengine
