// A Texture's upload of a QTF container: the header checks (all lengths
// in 64 bits), the decode of the encoding the texture or the device
// chooses, and the upload of every decoded level on the main thread. An
// asynchronous upload decodes a private copy on the texture's decoding
// thread; the Context3D's frame step then uploads the levels and sends
// "textureReady", or an "error" ErrorEvent naming what failed.
//
// The decoding thread touches only the decoder, the chosen encoding and
// the upload state: what it needs of the texture is copied before it
// starts, and the chosen encoding (which may change the texture's format
// to its uncompressed fallback) is applied by the main thread's upload,
// never while a draw may be checking the format.

#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/TextureFormatInfo.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/QtfContainer3D.h"
#include "render/3d/script/Texture3DObjects.h"
#include "render/3d/script/UploadBytes3D.h"
#include "render/bitmaps/codecs/QtfTextureDecoder.h"

#include <algorithm>
#include <cstring>

namespace coreplayer {

using namespace qorex;
using namespace context3d_errors;
using render::QtfTextureDecoder;

// What the decode needs of the texture, copied on the main thread.
struct Texture3DObject::DecodeFacts {
    bool strictFormats = false;
    int32_t contentVersion = 0;
    bool allocated = false;
    int32_t compressedKind = 0;
    int32_t requestedFormat = 0;
    bool square = false;
    uint32_t mask = 0;
};

using namespace qtf3d;

Texture3DObject::DecodeFacts Texture3DObject::decodeFacts() const
{
    const render::Texture2DCore3D* t = core2D();
    auto* context3D = static_cast<Context3DObject*>(this->context3D());
    DecodeFacts facts;
    facts.strictFormats = context3D && context3D->strictTextureFormats();
    facts.contentVersion = t->context()->contentVersion();
    facts.allocated = t->isValid();
    facts.compressedKind = t->compressedKind();
    facts.requestedFormat = t->requestedFormat();
    facts.square = t->width() == t->height();
    facts.mask = m_compressedFormatMask;
    return facts;
}

void Texture3DObject::decode(const uint8_t* bytes, uint32_t length, const DecodeFacts& facts)
{
    m_chosenKind = -1;
    m_decoder = std::make_unique<QtfTextureDecoder>(bytes, length, facts.contentVersion, facts.strictFormats);
    const int32_t fileFormat = fileFormatOf(bytes, length, m_formatVersion);
    auto finish = [&](int32_t state) {
        m_uploadState.store(state, std::memory_order_release);
        if (state != kDecoded && state != kDone)
            m_decoder.reset();
    };
    if (fileFormat >= (m_formatVersion < 3 ? 12 : 14))
        return finish(kDecodingFailed);

    if (facts.allocated) {
        int32_t kind = facts.compressedKind;
        if ((kind == 0x04 || kind == 0x40) && !facts.square)
            kind = 0;
        if (m_decoder->parse(targetOf(kind)) != 1)
            return finish(kDecodingFailed);
    } else {
        const int32_t r = facts.requestedFormat;
        if (facts.strictFormats && !render::TextureCore3D::compressedFileFormatMatches(r, fileFormat))
            return finish(kFormatMismatch);
        m_chosenKind = decodeFirstEncoding(*m_decoder, r, facts.mask, m_formatVersion, facts.square);
        const bool taken = m_chosenKind != 0;
        if (!taken) {
            if (m_decoder->parse(QtfTextureDecoder::kPixelsAnyFamily) != 1)
                return finish(kDecodingFailed);
            m_chosenKind = 0;
        }
    }
    if (m_uploadState.load(std::memory_order_acquire) != kDecoding) {
        uploadDecoded();
        return;
    }
    finish(kDecoded);
}

void Texture3DObject::uploadDecoded()
{
    if (!m_decoder)
        return;
    render::Texture2DCore3D* t = core2D();
    auto* context3D = static_cast<Context3DObject*>(this->context3D());
    auto end = [&](int32_t state) {
        m_decoder.reset();
        m_uploadState.store(state, std::memory_order_release);
    };
    if (!t || !context3D || context3D->disposed() || !t->context())
        return end(kDecoded);
    // The encoding chosen by the decode; kind 0 makes a compressed
    // texture fall back to its uncompressed format.
    if (m_chosenKind >= 0 && render::TextureCore3D::countsAsCompressed(t->format()))
        t->setCompressedKind(m_chosenKind);
    m_chosenKind = -1;
    const QtfTextureDecoder& decoder = *m_decoder;
    if (decoder.width() != t->width() || decoder.height() != t->height())
        return end(kSizeMismatch);
    const int32_t base = render::TextureFormatInfo::of(t->format()).baseFormat;
    const uint32_t flags = outputFlags(decoder);
    if ((flags & kCubeFlag) || !outputFits(flags, base))
        return end(kFormatMismatch);
    const uint32_t code = flags & 0xFF;
    uint32_t rowBytes = firstRowBytes(code, t->width());

    t->waitUntilIdle();
    t->renewId();
    t->beginUploadBatch();
    writeContext3DRecord(records(), ".3d.as.Texture.beginFullUpload", "Texture3D_beginFullUpload",
                         { Context3DField::id("textureId", this) });
    for (int32_t level = 0; level < decoder.levelCount(); ++level) {
        const int32_t lw = QtfTextureDecoder::levelSide(t->width(), level);
        const int32_t lh = QtfTextureDecoder::levelSide(t->height(), level);
        if (mipLevelTooLarge(uint32_t(level))) {
            t->endUploadBatch();
            return end(kLevelTooLarge);
        }
        if (!decoder.levelSkipped(level))
            uploadOneLevel(decoder.levelData(level, 0), int32_t(rowBytes), base, lw, lh, false, uint32_t(level));
        const int32_t nextWidth = QtfTextureDecoder::levelSide(t->width(), level + 1);
        rowBytes = nextRowBytes(code, rowBytes, nextWidth);
    }
    t->endUploadBatch();
    writeContext3DRecord(records(), ".3d.as.Texture.endFullUpload", "Texture3D_endFullUpload",
                         { Context3DField::id("textureId", this) });
    end(kDone);
}

void Texture3DObject::raiseForState()
{
    PlayerToplevel& top = topOf(*this);
    switch (m_uploadState.load(std::memory_order_acquire)) {
    case kDecodingFailed: top.throwArgumentError(kTextureDecodingFailed);
    case kFormatMismatch: top.throwArgumentError(kTextureFormatMismatch);
    case kSizeMismatch: top.throwArgumentError(kTextureSizeMismatch);
    case kLevelTooLarge: top.throwArgumentError(context3d_errors::kMipLevelTooLarge);
    default: return;
    }
}

void Texture3DObject::uploadCompressedTextureFromByteArray(OxmObject* data, uint32_t byteArrayOffset, bool async)
{
    PlayerToplevel& top = topOf(*this);
    if (!data)
        top.throwNullArgumentError("data");
    render::Texture2DCore3D* t = core2D();
    if (!t)
        return;
    cancelUpload();
    if (!t->context())
        top.throwError(kDisposed);
    const ByteArrayBuffer& buffer = bufferOf(data);
    const uint64_t containerBytes
        = qtf3d::containerBytes(top, buffer, byteArrayOffset, t->context()->contentVersion(), m_formatVersion);
    const uint8_t* header = buffer.getData() + byteArrayOffset;

    const DecodeFacts facts = decodeFacts();
    if (async) {
        m_uploadState.store(kDecoding, std::memory_order_release);
        if (!startDecode(m_decodeThread, m_dataCopy, header, containerBytes,
                         [this, facts](const uint8_t* bytes, uint32_t length) { decode(bytes, length, facts); }))
            m_uploadState.store(kDecodingFailed, std::memory_order_release);
        if (auto* context3D = static_cast<Context3DObject*>(this->context3D()))
            context3D->addPendingUpload(this, this, false);
        return;
    }
    m_uploadState.store(kDone, std::memory_order_release);
    const UploadBytes bytes(buffer, byteArrayOffset);
    decode(bytes.data(), uint32_t(containerBytes), facts);
    raiseForState();
}

void Texture3DObject::completeUpload()
{
    if (uploadState() == kDecoded)
        uploadDecoded();
    static constexpr int32_t kIds[] = { kTextureDecodingFailed, kTextureFormatMismatch, kTextureSizeMismatch,
                                        context3d_errors::kMipLevelTooLarge };
    dispatchOutcome(this, uploadState(), kDone, kDecodingFailed, kIds);
}

void Texture3DObject::cancelUpload()
{
    m_decodeThread.join();
    m_decoder.reset();
    m_chosenKind = -1;
}

} // namespace coreplayer
