#pragma once
// Motion vector prediction of the H.263-style codec, shared by the decoder
// and the encoder so that both predict every vector alike: the median of the
// left, above and above-right candidates, (0, 0) outside the picture.

#include <cstdint>

namespace media::video {

struct SorensonVector {
    int32_t x = 0;
    int32_t y = 0;
};

constexpr bool operator==(SorensonVector a, SorensonVector b) { return a.x == b.x && a.y == b.y; }

// Vectors of a picture's macroblocks: eight values a macroblock, its four
// luma block vectors (x, y) in half pixels. A one-vector macroblock repeats
// its vector in all four; intra and not-coded macroblocks hold zeros.
class SorensonVectorField {
public:
    SorensonVectorField(int32_t* vectors, int32_t columns) : m_vectors(vectors), m_columns(columns) {}

    SorensonVector of(int32_t column, int32_t row, int block) const;
    void set(int32_t column, int32_t row, int block, SorensonVector value);
    void setAll(int32_t column, int32_t row, SorensonVector value);

    // The prediction of kind 0 (the whole macroblock) or 1..4 (the INTER4V
    // blocks 0..3) of the macroblock at (column, row).
    SorensonVector predict(int32_t column, int32_t row, int kind) const;

    // The chroma vector of the macroblock: from its one vector, or from the
    // sum of its four block vectors.
    SorensonVector chroma(int32_t column, int32_t row, bool fourVectors) const;

private:
    SorensonVector neighbour(int32_t column, int32_t row, int block) const;

    int32_t* m_vectors;
    int32_t m_columns;
};

// A vector component brought back into -32..31 half pixels.
inline int32_t wrapVector(int32_t v) { return v >= 32 ? v - 64 : v < -32 ? v + 64 : v; }

}
