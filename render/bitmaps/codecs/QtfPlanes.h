#pragma once
// The compressed block groups of the QTF container. A GPU family's blocks of
// a level are split into planes of like bits: index bits, flag and mode
// bytes (each an LZMA plane) and endpoint colours (small JPEG XR images, one
// pixel row per block row). A group is rebuilt into a zeroed buffer of the
// family's blocks; the planes overwrite their bytes or OR their bits in.
// An empty plane is skipped (an empty endpoint plane leaves zero colours).

#include "render/bitmaps/codecs/QtfTextureDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform { class BackgroundThreadManager; }

namespace render {

// One LZMA plane: 5 bytes of properties ((pb * 5 + lp) * 9 + lc, then the
// dictionary size), then the raw stream, which must unpack to exactly
// 'size' bytes (an end marker after them is accepted).
bool decodeLzmaPlane(const uint8_t* data, uint32_t length, uint8_t* plane, size_t size);

enum class QtfFamily : int32_t { Dxt = 0, Pvrtc = 1, Etc1 = 2, Etc2 = 3 };

// How many images of 'blockCount' blocks a family's group holds for a
// container format: the ETC1 group of the alpha formats and the PVRTC
// group of the compressed luma-in-alpha format carry a colour and an alpha
// image, each with planes of its own.
int32_t qtfPlaneImages(QtfFamily family, int32_t format);

// Reads one group's sub-blocks at the cursor. With 'blocks' set, rebuilds
// 'images' x 'columns' x 'rows' blocks of 'blockBytes' into it (zeroed by
// the caller); with null, only skips the group by its lengths. 'empty'
// tells whether every sub-block was empty. False: a sub-block past the
// data, a plane that does not unpack to its size, or an endpoint image
// that fails (QtfEndpointPlanes.h); the blocks are then zero. With
// 'workers', the index plane of a DXT1 group runs as a background job (type
// 9) on an idle worker other than the pool's last, when one is free, while
// the caller goes on with the endpoint plane; the caller waits for it
// before returning. The tile rows of a tiled endpoint image go to the
// workers too (JxrPlaneImage.h).
bool readQtfPlaneGroup(QtfParseState& state, QtfFamily family, int32_t format, uint32_t columns, uint32_t rows,
                       int32_t blockBytes, uint8_t* blocks, bool& empty,
                       platform::BackgroundThreadManager* workers = nullptr);

} // namespace render
