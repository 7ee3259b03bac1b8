#pragma once
// The TrueType side of the scaler's set-up that does not depend on the
// glyph loader: the default stem width by weight class, the darkening
// curve, and the table access the loader and the hinting interpreter reach
// the font through (cvt, fpgm, glyf, hdmx, loca, maxp and prep, mapped
// through a list of reusable mapping records).

#include "text/engine/fonts/tables/FontTableReader.h"

#include <cstdint>

namespace fontengine {

class FontFace;
struct FontEngineContext;

// 16.16 font units of a 1000-unit em: 50 for weight classes 50 to 350, 110
// for 650 to 950, else 75 (also without OS/2, weight class -1).
int32_t trueTypeDefaultStemWidth(int32_t weightClass);

// The darkening of a stem 'width' thousandths of an em wide at 'ppem'
// (16.16, already raised to at least 4.0), in thousandths of an em.
int32_t trueTypeDarkeningAmount(int32_t ppem, int32_t width);

class TrueTypeTableAccess {
public:
    TrueTypeTableAccess(FontEngineContext* context, uint32_t* error, FontFace* face)
        : m_context(context), m_error(error), m_face(face) {}
    ~TrueTypeTableAccess() { releaseAll(); }
    TrueTypeTableAccess(const TrueTypeTableAccess&) = delete;
    TrueTypeTableAccess& operator=(const TrueTypeTableAccess&) = delete;

    // The bytes offset .. offset + length of one of the seven tables, or
    // null: another tag or a table the face lacks is kind 3, no memory for
    // a record kind 1, a shorter mapping null without an error.
    const uint8_t* map(uint32_t tag, uint32_t offset, uint32_t length);
    // Releases the mapping that handed out 'pointer'; none is kind 1.
    void release(const uint8_t* pointer);
    // Releases every active mapping and frees the records.
    void releaseAll();

    uint32_t recordCount() const;
    uint32_t activeCount() const;

private:
    struct Record {
        Record* next;
        bool active;
        uint32_t tag;
        uint32_t requested;
        TableMapping mapping;
        FontTableReader* reader;
    };
    FontTableReader* readerFor(uint32_t tag) const;

    FontEngineContext* m_context;
    uint32_t* m_error;
    FontFace* m_face;
    Record* m_records = nullptr;
};

} // namespace fontengine
