#pragma once
// Where a line may end: the break tests between two adjacent code units,
// by rule set. A break "after ch" is allowed when a line may end with ch
// and the next one start with next.
//
// - canBreakLegacy: content below version 6 (double-byte codes; the
//   Shift-JIS tables J1-J4 when the font is Japanese and the system code
//   page double-byte).
// - canBreakKinsoku: the East Asian prohibitions (tables A-D).
// - canBreak: versions 6-7 in reflow, 6-9 for word boundaries.
// - canBreakWrap: the reflow of version 8 and later.

#include <cstdint>

namespace coreplayer::text::breaks {

// At or above 0x500, outside 0x530-0x5FF and 0x1E00-0x22FF.
bool isWide(uint16_t c);

// The prohibition tables, as membership tests.
bool inNoBreakAfter(uint16_t c);          // A
bool inNoBreakBefore(uint16_t c);         // B
bool inNoBreakAfterBeforeDigit(uint16_t c);  // C
bool inNoBreakBeforeAfterDigit(uint16_t c);  // D
// Entries of each table (for their checks).
int32_t tableSize(char table);

// The Shift-JIS tables (double-byte codes lead * 256 + trail).
bool inShiftJisTable(int32_t table, uint16_t code);   // 1-4

bool canBreakLegacy(uint16_t ch, uint16_t next, bool japaneseFont, bool doubleByteCodePage);
bool canBreakKinsoku(uint16_t ch, uint16_t next);
bool canBreak(uint16_t ch, uint16_t next, int32_t language);
bool canBreakWrap(uint16_t ch, uint16_t next, int32_t language);

} // namespace coreplayer::text::breaks
