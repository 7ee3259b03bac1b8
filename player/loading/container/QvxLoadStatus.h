#pragma once
// How far a movie load got.

#include <cstdint>

namespace coreplayer {

// Statuses of a movie load: after one other than Ok further data is
// ignored. The reader answers the first four; RefusedAttachment is the
// player's, for a response that asks to be saved rather than shown.
enum class QvxLoadStatus : int16_t {
    Ok = 0,
    InvalidHeader = -1,
    OutOfMemory = -2,
    DecompressionFailed = -4,
    RefusedAttachment = -5,
};

}
