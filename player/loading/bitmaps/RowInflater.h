#pragma once
// Inflates a zlib stream (15-bit window) a row at a time into caller rows.
// Once the stream has ended, every further row is zeros.

#include <cstddef>
#include <cstdint>

#include <zlib.h>

namespace coreplayer {

class RowInflater {
public:
    enum class Result { Full, Ended, Failed };

    RowInflater(const uint8_t* data, size_t length);
    ~RowInflater();
    RowInflater(const RowInflater&) = delete;
    RowInflater& operator=(const RowInflater&) = delete;

    // Exactly 'count' bytes: Full; the stream ended first (the rest of the
    // row zero): Ended; any other inflater result: Failed (the row as far as
    // it was written).
    Result next(uint8_t* row, size_t count);
    bool ended() const { return m_ended; }

private:
    z_stream m_stream {};
    bool m_open = false;
    bool m_ended = false;
};

} // namespace coreplayer
