/*
 * Rebuilds one family's GPU blocks from the sub-blocks of a group. A step list chosen by family
 * and format fixes the order in which sub-blocks are cut from the shared cursor and says where
 * their values go in a block. LZMA planes are unpacked and then spread over the blocks; endpoint
 * images are decoded straight into them. Some steps OR bits in and empty planes write nothing, so
 * the buffer has to start out zeroed. One plane may be unpacked on a worker meanwhile; it is
 * waited for before the group reports its result or clears the blocks after a failure.
 */
#include "render/bitmaps/codecs/QtfPlanes.h"

#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/codecs/QtfEndpointPlanes.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace render {

namespace {

// What a plane's values do to each block.
enum class Placement {
    Copy,         // 'bytes' bytes a block, over the block's bytes at 'offset'
    PvrtcFlags,   // bit 0 to bit 0 of word 1, bits 1 and 2 to bits 15 and 31 (opaque flags)
    BlockModes,   // 2 bits a block, four a byte lowest first, into the byte at 'offset'
    JpegXr,       // an endpoint image of 'role', its colour block at 'offset'
};

struct PlaneStep {
    Placement placement;
    int32_t bytes;
    int32_t offset;
    // Applied only after the next sub-block (the colour writer reads the
    // block modes parked where these bytes go).
    bool afterNext = false;
    QtfEndpointRole role = QtfEndpointRole::DxtColours;
};

constexpr PlaneStep jxr(QtfEndpointRole role, int32_t offset = 0) { return { Placement::JpegXr, 0, offset, false, role }; }

// The list order is the order of the sub-blocks in the file, so moving a step would misread the
// rest of the group. In 16-byte blocks the alpha half comes first and shifts the colour half by 8:
// the DXT index bytes 4 to 7 become 12 to 15.
std::vector<PlaneStep> planeSteps(QtfFamily family, int32_t format)
{
    using Role = QtfEndpointRole;
    // Formats 5 and 11 also carry alpha, but their groups are stored raw and copied by
    // decodeBlockGroups without coming here.
    bool alpha = format == 4 || format == 10 || format == 13;
    switch (family) {
    case QtfFamily::Dxt:
        if (!alpha)
            return { { Placement::Copy, 4, 4 }, jxr(Role::DxtColours) };
        return { { Placement::Copy, 6, 2 }, jxr(Role::DxtAlpha), { Placement::Copy, 4, 12 }, jxr(Role::DxtColours, 8) };
    case QtfFamily::Pvrtc: return { { Placement::PvrtcFlags, 1, 0 }, { Placement::Copy, 4, 0 }, jxr(Role::PvrtcColours) };
    case QtfFamily::Etc1: return { { Placement::Copy, 1, 3 }, { Placement::Copy, 4, 4 }, jxr(Role::Etc1Colours) };
    case QtfFamily::Etc2:
        // The modes go into the last byte of the colour half, which the 4-byte plane also covers.
        // That plane is held back until the endpoint step has run, and then overwrites them.
        if (format == 12)
            return { { Placement::Copy, 1, 3 }, { Placement::BlockModes, 0, 7 }, { Placement::Copy, 4, 4, true },
                     jxr(Role::Etc2Colours) };
        if (format == 13)
            return { { Placement::Copy, 1, 1 },  { Placement::Copy, 6, 2 },        jxr(Role::Etc2Alpha),
                     { Placement::Copy, 1, 11 }, { Placement::BlockModes, 0, 15 }, { Placement::Copy, 4, 12, true },
                     jxr(Role::Etc2Colours, 8) };
        if (alpha)
            return { { Placement::Copy, 1, 1 }, { Placement::Copy, 6, 2 },  jxr(Role::Etc2Alpha),
                     { Placement::Copy, 1, 11 }, { Placement::Copy, 4, 12 }, jxr(Role::Etc2Colours, 8) };
        return { { Placement::Copy, 1, 3 }, { Placement::Copy, 4, 4 }, jxr(Role::Etc2Colours) };
    }
    return {};
}

size_t planeSize(const PlaneStep& step, int64_t blockCount)
{
    // Four blocks share a byte, and a partial four still takes a whole one: 5 blocks need 2 bytes.
    if (step.placement == Placement::BlockModes)
        return size_t((blockCount + 3) / 4);
    return size_t(blockCount) * size_t(step.bytes);
}

void placePlane(const PlaneStep& step, const uint8_t* plane, int64_t blockCount, int32_t blockBytes, uint8_t* blocks)
{
    for (int64_t i = 0; i < blockCount; ++i) {
        uint8_t* block = blocks + i * blockBytes;
        switch (step.placement) {
        case Placement::Copy: memcpy(block + step.offset, plane + i * step.bytes, size_t(step.bytes)); break;
        case Placement::PvrtcFlags:
            // ORed in because the other bits of these bytes belong to the colours. A value of 5
            // sets bit 0 of byte 4 and the top bit of byte 7, and leaves byte 5 alone.
            block[4] |= plane[i] & 1;
            block[5] |= uint8_t((plane[i] >> 1 & 1) << 7);
            block[7] |= uint8_t((plane[i] >> 2 & 1) << 7);
            break;
        // Block 6, for example, takes bits 4 and 5 of plane byte 1.
        case Placement::BlockModes: block[step.offset] = uint8_t(plane[i / 4] >> (2 * (i % 4)) & 3); break;
        case Placement::JpegXr: break;
        }
    }
}

// One LZMA plane unpacked and placed, on the caller or as a background job.
struct PlaneJob {
    const PlaneStep* step = nullptr;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    int64_t blockCount = 0;
    int32_t blockBytes = 0;
    uint8_t* blocks = nullptr;
    // Set by the worker; the caller may read it after the wait.
    bool failed = false;
};

bool runPlane(const PlaneJob& job, std::vector<uint8_t>& plane)
{
    plane.resize(planeSize(*job.step, job.blockCount));
    return decodeLzmaPlane(job.data, job.length, plane.data(), plane.size());
}

void planeJobBody(void* data)
{
    auto* job = static_cast<PlaneJob*>(data);
    // A buffer of the job's own, since the caller goes on with the group meanwhile.
    std::vector<uint8_t> plane;
    job->failed = !runPlane(*job, plane);
    if (!job->failed)
        placePlane(*job->step, plane.data(), job->blockCount, job->blockBytes, job->blocks);
}

// The worker running a group's job; waited for however the group ends.
struct RunningJob {
    platform::BackgroundThread* worker = nullptr;
    // A group that returns early may still have a worker writing through pointers into its stack
    // frame, so leaving the scope has to wait.
    ~RunningJob() { wait(); }
    void wait()
    {
        if (worker)
            worker->waitForJob();
        // Lets the destructor run after an explicit wait without waiting twice.
        worker = nullptr;
    }
};

// False means nothing was started and the caller has to unpack the plane itself. After true, 'job'
// has to stay at its address until the wait, as the worker gets a pointer to it.
bool startPlaneJob(platform::BackgroundThreadManager* workers, PlaneJob& job, RunningJob& running)
{
    if (!workers)
        return false;
    static std::once_flag installed;
    // Registered before the first job of this type starts, and once even when several threads get
    // here together.
    std::call_once(installed, [] { platform::setBackgroundJobBody(platform::BackgroundJobType::TextureDecode9, planeJobBody); });
    if (workers->acquireThreads(1, &running.worker, false) != 1)
        return false;
    running.worker->startJob(platform::BackgroundJobType::TextureDecode9, &job);
    return true;
}

} // namespace

bool decodeLzmaPlane(const uint8_t* data, uint32_t length, uint8_t* plane, size_t size)
{
    // The property byte packs three digits, so its largest value is 224. A byte of 93, for
    // example, gives lc 3, lp 0 and pb 2.
    if (length < 5 || data[0] >= 9 * 5 * 5)
        return false;
    lzma_options_lzma options {};
    if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT))
        return false;
    options.lc = data[0] % 9;
    options.lp = data[0] / 9 % 5;
    options.pb = data[0] / 45;
    uint32_t dictionary = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
    // The decoder never looks further back than the plane it makes.
    options.dict_size = std::clamp<uint32_t>(dictionary, LZMA_DICT_SIZE_MIN,
                                             std::max<uint32_t>(uint32_t(std::min<size_t>(size, UINT32_MAX)), LZMA_DICT_SIZE_MIN));
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, uint64_t(size));
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    // A plane of size 0 may come with a null pointer; the decoder gets a real address instead.
    uint8_t none = 0;
    size_t consumed = 0, produced = 0;
    lzma_ret result = lzma_raw_buffer_decode(filters, nullptr, data + 5, &consumed, length - 5, size ? plane : &none,
                                             &produced, size);
    // The full size is required, so that no plane is placed with bytes missing at its end.
    return result == LZMA_OK && produced == size;
}

// decodeBlockGroups sizes its buffer with image counts of its own, so the two have to agree for
// the formats read here.
int32_t qtfPlaneImages(QtfFamily family, int32_t format)
{
    bool alpha = format == 4 || format == 10 || format == 13;
    if (family == QtfFamily::Etc1 && alpha)
        return 2;
    if (family == QtfFamily::Pvrtc && format == 10)
        return 2;
    return 1;
}

namespace {

bool readGroupPlanes(QtfParseState& state, QtfFamily family, int32_t format, uint32_t columns, uint32_t rows,
                     int32_t blockBytes, uint8_t* blocks, bool& empty, platform::BackgroundThreadManager* workers)
{
    empty = true;
    int64_t blockCount = int64_t(columns) * rows;
    std::vector<PlaneStep> steps = planeSteps(family, format);
    // DXT1 indices fill bytes 4 to 7 and the colours bytes 0 to 3, so worker and caller can write
    // to the same blocks without touching the same bytes.
    bool indicesAsJob = family == QtfFamily::Dxt && blockBytes == 8;
    std::vector<uint8_t> plane, parked;
    const PlaneStep* parkedStep = nullptr;
    for (int32_t image = 0; image < qtfPlaneImages(family, format); ++image) {
        // The second image's blocks follow the first's: with 16 blocks of 8 bytes they begin at
        // byte 128.
        uint8_t* imageBlocks = blocks ? blocks + image * blockCount * blockBytes : nullptr;
        // Declared before 'running' so that it is destroyed after it: the wait in that destructor
        // then comes while the job's data still exists.
        PlaneJob background;
        RunningJob running;
        // One sub-block; a parked plane waits for the step after its own.
        auto readStep = [&](const PlaneStep& step) {
            const uint8_t* data;
            uint32_t length;
            if (!qtfSubBlock(state, data, length))
                return false;
            if (length)
                empty = false;
            // The cursor is already past the sub-block, so a skipped group or an empty plane needs
            // nothing more.
            if (!imageBlocks || !length)
                return true;
            if (step.placement == Placement::JpegXr) {
                QtfEndpointPlane endpoint { step.role, step.offset, format == 12 || format == 13,
                                            format == 4 || format == 10 || format == 13, columns, rows, blockBytes,
                                            { workers, format == 2 || format == 12 } };
                return decodeQtfEndpointPlane(data, length, endpoint, imageBlocks);
            }
            PlaneJob job = { &step, data, length, blockCount, blockBytes, imageBlocks, false };
            if (indicesAsJob && &step == &steps.front() && workers) {
                // Copied out first because 'job' ends with this call while the worker goes on
                // reading its PlaneJob.
                background = job;
                if (startPlaneJob(workers, background, running))
                    return true;
            }
            if (!runPlane(job, plane))
                return false;
            if (step.afterNext) {
                parked.swap(plane);
                parkedStep = &step;
            } else {
                placePlane(step, plane.data(), blockCount, blockBytes, imageBlocks);
            }
            return true;
        };
        for (const PlaneStep& step : steps) {
            // Taken over before the step runs, since that step may park a plane of its own. For
            // format 12 the third step parks, the endpoint step runs with the modes in byte 7, and
            // then the parked bytes go over bytes 4 to 7.
            const PlaneStep* placeAfter = parkedStep;
            parkedStep = nullptr;
            if (!readStep(step))
                return false;
            if (imageBlocks && placeAfter)
                placePlane(*placeAfter, parked.data(), blockCount, blockBytes, imageBlocks);
        }
        // Without this wait 'failed' could be read before the worker has set it.
        running.wait();
        if (background.failed)
            return false;
    }
    return true;
}

} // namespace

bool readQtfPlaneGroup(QtfParseState& state, QtfFamily family, int32_t format, uint32_t columns, uint32_t rows,
                       int32_t blockBytes, uint8_t* blocks, bool& empty, platform::BackgroundThreadManager* workers)
{
    // By the time this returns, a worker that was started has been waited for, so nothing writes
    // to the blocks after the clearing below.
    if (readGroupPlanes(state, family, format, columns, rows, blockBytes, blocks, empty, workers))
        return true;
    // Whichever planes got in before the failure (on the caller or on a
    // worker), a failed group leaves its blocks zero.
    if (blocks)
        memset(blocks, 0, size_t(qtfPlaneImages(family, format)) * columns * rows * size_t(blockBytes));
    return false;
}

} // namespace render
