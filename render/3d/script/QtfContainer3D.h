#pragma once
// What the Texture and CubeTexture container uploads share: the length
// checks of a QTF container's header, the choice of the encoding a
// compressed format decodes to, and the rules on the decoded output (its
// code and flags against the texture's base format, its row lengths).

#include "platform/threads/TSafeThread.h"
#include "render/bitmaps/codecs/QtfTextureDecoder.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qorex { class ByteArrayBuffer; }

namespace coreplayer {

class EventDispatcherObject;
class PlayerToplevel;

namespace qtf3d {

constexpr uint32_t kCubeFlag = 0x1000;

// The bytes of the container at 'offset' of 'buffer' (header included),
// its format version set; raises 3669 for a short array and 3677 for a
// bad header or one the content version may not read.
uint64_t containerBytes(PlayerToplevel& top, const qorex::ByteArrayBuffer& buffer, uint32_t offset,
                        int32_t contentVersion, uint8_t& formatVersion);
// The file's format code (0x7F when the container is too short for one).
int32_t fileFormatOf(const uint8_t* bytes, uint32_t length, uint8_t formatVersion);
// The decoder's target of an encoding bit (0x01 ... 0x80); the pixels
// target for none.
int32_t targetOf(int32_t kind);
bool anyLevelPresent(const render::QtfTextureDecoder& decoder);
// Parses the first encoding of the requested format's list that 'mask'
// has and the container decodes with a level: ETC2 (format version 3 or
// more), DXT, ETC1, then PVRTC when 'pvrtc' allows it. The encoding
// taken, or 0 when none was.
int32_t decodeFirstEncoding(render::QtfTextureDecoder& decoder, int32_t requestedFormat, uint32_t mask,
                            uint8_t formatVersion, bool pvrtc);
// The flags word of the decoded output (0 when it has none).
uint32_t outputFlags(const render::QtfTextureDecoder& decoder);
bool isBlockCode(uint32_t code);
// Whether decoded output 'flags' (the cube flag aside) may fill a texture
// of base format 'base'.
bool outputFits(uint32_t flags, int32_t base);
// The bytes of a row of level 0 'width' texels wide for output 'code', and
// of the next level's row after one of 'rowBytes' for 'nextWidth' texels.
uint32_t firstRowBytes(uint32_t code, int32_t width);
uint32_t nextRowBytes(uint32_t code, uint32_t rowBytes, int32_t nextWidth);

// Starts 'decode' (given the copy's bytes) on 'thread' over a private copy
// of 'bytes' ('length' of them), which it frees when done; false when the
// thread cannot start (the copy freed).
bool startDecode(platform::TSafeThread& thread, std::vector<uint8_t>& copy, const uint8_t* bytes, uint64_t length,
                 std::function<void(const uint8_t*, uint32_t)> decode);
// A finished container upload's event on 'target': "textureReady" (to a
// listener) for state 'done', an "error" ErrorEvent with errorIds[state -
// firstFailure] for the failure states from 'firstFailure'; nothing else.
void dispatchOutcome(EventDispatcherObject* target, int32_t state, int32_t done, int32_t firstFailure,
                     std::span<const int32_t> errorIds);

} // namespace qtf3d

} // namespace coreplayer
