// A CubeTexture's upload of a QTF cube container, at once or on the
// cube's decoding thread as a Texture's (the same header checks and
// encoding lists), with the cube's differences: PVRTC is tried last
// whatever the face size, a compressed cube that takes no encoding falls
// back to 'bgra' (its sRGB formats too), the container must carry the
// cube flag and square faces of the cube's edge, and container face f
// fills side kSideOfContainerFace[f]. As for a Texture, the decoding
// thread touches only the decoder, the chosen encoding and the state; the
// main thread applies the encoding.

#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/TextureFormatInfo.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/QtfContainer3D.h"
#include "render/3d/script/Texture3DObjects.h"
#include "render/3d/script/UploadBytes3D.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

using namespace qorex;
using namespace context3d_errors;
using namespace qtf3d;
using render::QtfTextureDecoder;

// Parses a container into m_decoder and then copies its levels to the six sides, with
// m_uploadState carrying the outcome from step to step. The calling thread snapshots the core
// texture in DecodeFacts, so decode need not read the core before uploading. A synchronous call
// presets the state to kDone, which makes decode run on into uploadDecoded, and raiseForState then
// throws for a failure. An async call presets kDecoding, so decode stops at kDecoded and
// completeUpload does the upload and sends the event. cancelUpload must precede each new upload,
// because the thread uses m_decoder, m_chosenKind, m_formatVersion and m_dataCopy.
struct TextureCube3DObject::DecodeFacts {
    bool strictFormats = false;
    int32_t contentVersion = 0;
    bool allocated = false;
    int32_t compressedKind = 0;
    int32_t requestedFormat = 0;
    uint32_t mask = 0;
};

TextureCube3DObject::DecodeFacts TextureCube3DObject::decodeFacts() const
{
    const render::CubeTextureCore3D* t = coreCube();
    auto* context3D = static_cast<Context3DObject*>(this->context3D());
    DecodeFacts facts;
    facts.strictFormats = context3D && context3D->strictTextureFormats();
    facts.contentVersion = t->context()->contentVersion();
    facts.allocated = t->isValid();
    facts.compressedKind = t->compressedKind();
    facts.requestedFormat = t->requestedFormat();
    facts.mask = m_compressedFormatMask;
    return facts;
}

void TextureCube3DObject::decode(const uint8_t* bytes, uint32_t length, const DecodeFacts& facts)
{
    // -1 means no choice was made, which leaves the cube's format and kind alone in uploadDecoded;
    // 0 means that no encoding was taken and pixels are used.
    m_chosenKind = -1;
    m_decoder = std::make_unique<QtfTextureDecoder>(bytes, length, facts.contentVersion, facts.strictFormats);
    const int32_t fileFormat = fileFormatOf(bytes, length, m_formatVersion);
    auto finish = [&](int32_t state) {
        m_uploadState.store(state, std::memory_order_release);
        if (state != kDecoded && state != kDone)
            m_decoder.reset();
    };
    // File formats run to 11 below format version 3 and to 13 from it on. A container too short
    // for a format byte reads as 0x7F and fails here too.
    if (fileFormat >= (m_formatVersion < 3 ? 12 : 14))
        return finish(kDecodingFailed);
    // Storage that already exists fixes the encoding, so the container must parse to that kind; a
    // kind of 0 parses to pixels.
    if (facts.allocated) {
        if (m_decoder->parse(targetOf(facts.compressedKind)) != 1)
            return finish(kDecodingFailed);
    } else {
        const int32_t r = facts.requestedFormat;
        if (facts.strictFormats && !render::TextureCore3D::compressedFileFormatMatches(r, fileFormat))
            return finish(kFormatMismatch);
        m_chosenKind = decodeFirstEncoding(*m_decoder, r, facts.mask, m_formatVersion, true);
        if (m_chosenKind == 0 && m_decoder->parse(QtfTextureDecoder::kPixelsAnyFamily) != 1)
            return finish(kDecodingFailed);
    }
    // Any state but kDecoding marks the synchronous call, already on the thread that may touch the
    // core, so the upload follows at once.
    if (m_uploadState.load(std::memory_order_acquire) != kDecoding) {
        uploadDecoded();
        return;
    }
    finish(kDecoded);
}

void TextureCube3DObject::uploadDecoded()
{
    render::CubeTextureCore3D* t = coreCube();
    if (!t || !m_decoder)
        return;
    // Resetting m_decoder ends the life of what 'decoder' below refers to, so each path returns
    // straight after calling this.
    auto end = [&](int32_t state) {
        m_decoder.reset();
        m_uploadState.store(state, std::memory_order_release);
    };
    const QtfTextureDecoder& decoder = *m_decoder;
    const int32_t edge = t->requestedEdge();
    if (decoder.width() != decoder.height())
        return end(kNotSquare);
    if (decoder.width() != edge)
        return end(kSizeMismatch);
    auto* context3D = static_cast<Context3DObject*>(this->context3D());
    // With the context gone the decoded data is dropped. kDecoded is none of raiseForState's
    // cases, so a synchronous call returns without an error.
    if (!context3D || context3D->disposed() || !t->context())
        return end(kDecoded);
    // No encoding taken: a compressed cube becomes 'bgra', whatever its
    // sRGB variant.
    if (m_chosenKind >= 0 && render::TextureCore3D::countsAsCompressed(t->format())) {
        if (m_chosenKind == 0)
            t->setFormat(1);
        t->setCompressedKind(m_chosenKind);
    }
    // The choice is spent, so it cannot be applied to the cube a second time.
    m_chosenKind = -1;

    t->waitUntilIdle();
    t->renewId();
    t->beginUploadBatch();
    writeContext3DRecord(records(), ".3d.as.CubeTexture.beginFullUpload", "CubeTexture3D_beginFullUpload",
                         { Context3DField::id("textureId", this) });
    // Once the batch has begun, every return goes through here so that the batch is ended. The end
    // record is written for kDone alone, so a failed upload leaves a begin record without one.
    auto close = [&](int32_t state) {
        t->endUploadBatch();
        if (state == kDone)
            writeContext3DRecord(records(), ".3d.as.CubeTexture.endFullUpload", "CubeTexture3D_endFullUpload",
                                 { Context3DField::id("textureId", this) });
        end(state);
    };
    // Read after the fallback above may have changed the format, so the output is checked against
    // the format the cube has now.
    const int32_t base = render::TextureFormatInfo::of(t->format()).baseFormat;
    const uint32_t flags = outputFlags(decoder);
    // Output without a flags word gives 0, which lacks the cube flag and so ends as a format
    // mismatch.
    if (!(flags & kCubeFlag) || !outputFits(flags & ~kCubeFlag, base))
        return close(kFormatMismatch);
    const uint32_t code = flags & 0xFF;
    for (int32_t face = 0; face < 6; ++face) {
        // Each face starts again from the row length of level 0.
        uint32_t rowBytes = firstRowBytes(code, edge);
        for (int32_t level = 0; level < decoder.levelCount(); ++level) {
            if (mipLevelTooLarge(uint32_t(level)))
                return close(kLevelTooLarge);
            const int32_t side = QtfTextureDecoder::levelSide(edge, level);
            if (!decoder.levelSkipped(level))
                uploadOneFace(decoder.levelData(level, face), int32_t(rowBytes), base, side, side, false,
                              uint32_t(kSideOfContainerFace[face]), uint32_t(level));
            // Runs for skipped levels too, because the next row length can derive from this one.
            // With code 18 and an edge of 256 the rows are 1024 bytes, then 512, and a skipped
            // level 0 must still leave 512 for level 1.
            rowBytes = nextRowBytes(code, rowBytes, QtfTextureDecoder::levelSide(edge, level + 1));
        }
    }
    close(kDone);
}

void TextureCube3DObject::raiseForState()
{
    PlayerToplevel& top = topOf(*this);
    // The cases need no break, since each throw leaves the function.
    switch (m_uploadState.load(std::memory_order_acquire)) {
    case kDecodingFailed: top.throwArgumentError(kTextureDecodingFailed);
    case kFormatMismatch: top.throwArgumentError(kTextureFormatMismatch);
    case kNotSquare: top.throwArgumentError(kTextureNotSquare);
    case kSizeMismatch: top.throwArgumentError(kTextureSizeMismatch);
    case kLevelTooLarge: top.throwArgumentError(context3d_errors::kMipLevelTooLarge);
    default: return;
    }
}

void TextureCube3DObject::uploadCompressedTextureFromByteArray(OxmObject* data, uint32_t byteArrayOffset, bool async)
{
    PlayerToplevel& top = topOf(*this);
    if (!data)
        top.throwNullArgumentError("data");
    render::CubeTextureCore3D* t = coreCube();
    if (!t)
        return;
    // Comes before m_formatVersion and m_dataCopy are rewritten, as a running decode reads both. A
    // call that fails in the checks below has therefore already dropped the earlier upload.
    cancelUpload();
    if (!t->context())
        top.throwError(kDisposed);
    const ByteArrayBuffer& buffer = bufferOf(data);
    const uint64_t bytes = containerBytes(top, buffer, byteArrayOffset, t->context()->contentVersion(), m_formatVersion);
    const uint8_t* header = buffer.getData() + byteArrayOffset;
    const DecodeFacts facts = decodeFacts();
    if (async) {
        // Stored before the thread starts: decode tests for this value, and a later store could
        // overwrite the kDecoded it publishes.
        m_uploadState.store(kDecoding, std::memory_order_release);
        if (!startDecode(m_decodeThread, m_dataCopy, header, bytes,
                         [this, facts](const uint8_t* data, uint32_t length) { decode(data, length, facts); }))
            m_uploadState.store(kDecodingFailed, std::memory_order_release);
        // Registered even if the thread did not start; the failure then waits in the state, and
        // this call raises nothing for it.
        if (auto* context3D = static_cast<Context3DObject*>(this->context3D()))
            context3D->addPendingUpload(this, this, true);
        return;
    }
    m_uploadState.store(kDone, std::memory_order_release);
    const UploadBytes container(buffer, byteArrayOffset);
    // The cast loses nothing: a short header's total is at most 6 + 0xFFFFFF, and containerBytes
    // rejects a long one that passes 32 bits.
    decode(container.data(), uint32_t(bytes), facts);
    raiseForState();
}

void TextureCube3DObject::completeUpload()
{
    // uploadDecoded replaces kDecoded with the final state, which is why the state is read again
    // for the dispatch.
    if (uploadState() == kDecoded)
        uploadDecoded();
    // The order must follow the failure states from kDecodingFailed on, as dispatchOutcome indexes
    // by the distance from that state.
    static constexpr int32_t kIds[] = { kTextureDecodingFailed, kTextureFormatMismatch, kTextureNotSquare,
                                        kTextureSizeMismatch, context3d_errors::kMipLevelTooLarge };
    dispatchOutcome(this, uploadState(), kDone, kDecodingFailed, kIds);
}

void TextureCube3DObject::cancelUpload()
{
    // The join comes first because the thread writes both members reset below. decode has no stop
    // check, so this waits until a running one has finished.
    m_decodeThread.join();
    m_decoder.reset();
    m_chosenKind = -1;
}

} // namespace coreplayer
