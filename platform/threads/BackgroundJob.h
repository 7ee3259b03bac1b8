#pragma once
// The typed jobs of the background workers. A job is a type and a data
// pointer; the worker runs the body installed for the type with the data and
// knows nothing else about it. A subsystem that submits jobs of a type
// installs that type's body once (before its first submission) with
// setBackgroundJobBody; the layout of the data is the submitter's own.
//
// Adding a job type: write `void myJob(void* data)` beside the submitting
// code, call setBackgroundJobBody(BackgroundJobType::X, myJob) once (a
// std::call_once in the submitter's set-up serves), then acquire workers and
// startJob(BackgroundJobType::X, data) on each. The manager is not touched.

#include <cstdint>

namespace platform {

enum class BackgroundJobType : int32_t {
    RasterBand = 1,          // a band of a raster paint
    FilterBand = 2,          // a band of a filter
    ColorTransformBand = 3,  // a band of a pixel-store colour transform
    BlitBand = 4,            // a band of a large pixel-store copy
    Nothing = 5,             // the worker reports done at once
    VideoRows = 6,           // video colour conversion of a row range
    TextureDecode7 = 7,      // texture decoding slices
    TextureDecode8 = 8,
    TextureDecode9 = 9,
    TextureEncode = 10,      // texture block encoding slices
    ImageDecode = 11,        // the background decode of a loaded image
};

inline constexpr int32_t kBackgroundJobTypeCount = 12;   // types 1..11

using BackgroundJobBody = void (*)(void* data);

// Thread-safe. Installing another body for a type replaces it; a type
// without a body (and type 5) runs nothing and reports done.
void setBackgroundJobBody(BackgroundJobType type, BackgroundJobBody body);
BackgroundJobBody backgroundJobBody(BackgroundJobType type);

} // namespace platform
