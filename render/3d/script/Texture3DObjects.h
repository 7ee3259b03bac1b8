#pragma once
// The native halves of zolvo.display3D.textures: TextureBase and its 2D,
// cube and rectangle textures. Each holds a counted reference to a
// context's core texture and one to the Context3D that made it; only the
// context's creation methods make them (script construction raises
// ArgumentError 2012). dispose (TextureBase's) and the finaliser release
// the core texture, writing the kind's record once. A Texture uploads a
// mip level from a BitmapData or a ByteArray, or a whole chain from a QTF
// container, at once or on a decoding thread whose end the Context3D
// reports a frame later; a RectangleTexture uploads its one image; a
// CubeTexture uploads a level of one side (0 to 5) from a BitmapData or a
// ByteArray, or all six faces from a QTF cube container as a Texture does
// its chain. The video texture (player/video/script) is a TextureBase too:
// it keeps its own core video texture beside its platform texture, so its
// base part holds no core, and its dispose is its own.

#include "gc/barriers/RCPtr.h"
#include "platform/threads/TSafeThread.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "render/3d/core/TextureCores3D.h"
#include "render/3d/script/ScriptResource3D.h"
#include "render/3d/script/Context3DObject.h"
#include "vm/core/classes/ClassClosure.h"

#include <atomic>
#include <memory>
#include <vector>

namespace render { class QtfTextureDecoder; }

namespace coreplayer {

class BitmapDataObject;
class PlayerToplevel;

class TextureBase3DObject : public EventDispatcherObject {
public:
    TextureBase3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate)
        : EventDispatcherObject(ivtable, delegate)
    {
    }
    // The finaliser: the kind's dispose record as the collector's.
    ~TextureBase3DObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    void dispose() { disposeTexture(); }

    render::TextureCore3D* texture() const { return m_texture.core(); }
    qorex::OxmObject* context3D() const { return m_context3D.get(); }

    // The texture's kind for binding: 1 Texture, 2 CubeTexture,
    // 3 RectangleTexture, 4 VideoTexture, 0 none of them.
    virtual int32_t bindingKind() const { return 0; }
    // The core a sampler binds (a video texture keeps its own); null once disposed.
    virtual render::TextureCore3D* boundCore() const { return texture(); }

protected:
    Context3DRecords* records() const { return m_texture.records(); }
    // The kind's own dispose (a Texture also ends its uploads here).
    virtual void disposeTexture() { m_texture.release(this, *m_record, false); }
    // The Context3D of a kind that keeps its core itself.
    void setContext3D(qorex::OxmObject* context3D);
    // Keeps 'core' (its reference is taken) for 'context3D'.
    void setUp(render::TextureCore3D* core, qorex::OxmObject* context3D, Context3DRecords* records,
               const DisposeRecord& record);

private:
    ScriptResource3D<render::TextureCore3D> m_texture;
    KKgc::RCPtr<qorex::OxmObject> m_context3D;
    const DisposeRecord* m_record = nullptr;
};

class Texture3DObject final : public TextureBase3DObject, public Context3DPendingUpload {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.Texture.dispose", "Texture3D_dispose", "textureId" };

    // The states of a container upload.
    enum UploadState : int32_t {
        kDecoding = 0,
        kDone = 1,
        kDecodingFailed = 2,
        kFormatMismatch = 3,
        kSizeMismatch = 4,
        kLevelTooLarge = 5,
        kDecoded = 6,   // waiting for the main thread's upload
    };

    Texture3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    // Cancels a running decode before the base part lets go of the core.
    ~Texture3DObject() override;
    static Texture3DObject* create(PlayerToplevel& top, render::Texture2DCore3D* core, qorex::OxmObject* context3D,
                                   Context3DRecords* records);

    // ---- Natives ----
    void uploadFromBitmapData(BitmapDataObject* source, uint32_t miplevel);
    void uploadFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset, uint32_t miplevel);
    void uploadCompressedTextureFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset, bool async);

    int32_t bindingKind() const override { return 1; }

    // ---- Context3DPendingUpload ----
    int32_t uploadState() const override { return m_uploadState.load(std::memory_order_acquire); }
    void completeUpload() override;
    void cancelUpload() override;

    // The compressed encodings the device takes, copied at creation.
    uint32_t compressedFormatMask() const { return m_compressedFormatMask; }
    void setCompressedFormatMask(uint32_t mask) { m_compressedFormatMask = mask; }

private:
    struct DecodeFacts;
    void disposeTexture() override;
    render::Texture2DCore3D* core2D() const { return static_cast<render::Texture2DCore3D*>(texture()); }
    // The checks every upload of one level starts with; null when there is
    // no texture (disposed: nothing to do).
    render::Texture2DCore3D* levelUploadTarget(bool given, const char* name, uint32_t miplevel);
    bool mipLevelTooLarge(uint32_t level) const;
    // One level (levelBeingUploaded set) with the batch around it, and its record.
    bool uploadOneLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width,
                        int32_t height, bool inverted, uint32_t miplevel);
    DecodeFacts decodeFacts() const;
    // Decodes a container (on the decoding thread for an asynchronous
    // upload); leaves the decoder and the chosen encoding for the main thread.
    void decode(const uint8_t* bytes, uint32_t length, const DecodeFacts& facts);
    // The decoded chain into the texture, on the main thread.
    void uploadDecoded();
    void raiseForState();

    std::unique_ptr<render::QtfTextureDecoder> m_decoder;
    std::atomic<int32_t> m_uploadState { kDone };
    // The encoding the decode chose (-1: none); set on the decoding
    // thread, applied to the texture by the main thread's upload.
    int32_t m_chosenKind = -1;
    platform::TSafeThread m_decodeThread { platform::ThreadType::TextureDecode, platform::TSafeThread::HeapGuard::None };
    std::vector<uint8_t> m_dataCopy;
    uint8_t m_formatVersion = 0;
    uint32_t m_compressedFormatMask = 0;
};

class TextureCube3DObject final : public TextureBase3DObject, public Context3DPendingUpload {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.CubeTexture.dispose", "CubeTexture3D_dispose",
                                                      "textureId" };

    // The states of a container upload.
    enum UploadState : int32_t {
        kDecoding = 0,
        kDone = 1,
        kDecodingFailed = 2,
        kFormatMismatch = 3,
        kNotSquare = 4,
        kSizeMismatch = 5,
        kLevelTooLarge = 6,
        kDecoded = 7,   // waiting for the main thread's upload
    };

    TextureCube3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    // Cancels a running decode before the base part lets go of the core.
    ~TextureCube3DObject() override;
    static TextureCube3DObject* create(PlayerToplevel& top, render::CubeTextureCore3D* core,
                                       qorex::OxmObject* context3D, Context3DRecords* records);
    int32_t bindingKind() const override { return 2; }

    // ---- Natives ----
    void uploadFromBitmapData(BitmapDataObject* source, uint32_t side, uint32_t miplevel);
    void uploadFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset, uint32_t side, uint32_t miplevel);
    void uploadCompressedTextureFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset, bool async);

    // ---- Context3DPendingUpload ----
    int32_t uploadState() const override { return m_uploadState.load(std::memory_order_acquire); }
    void completeUpload() override;
    void cancelUpload() override;

    // The compressed encodings the device takes, copied at creation.
    uint32_t compressedFormatMask() const { return m_compressedFormatMask; }
    void setCompressedFormatMask(uint32_t mask) { m_compressedFormatMask = mask; }

    // The side container face 0 ... 5 fills: each pair of opposite faces swapped.
    static constexpr int32_t kSideOfContainerFace[6] = { 1, 0, 3, 2, 5, 4 };

private:
    struct DecodeFacts;
    void disposeTexture() override;
    render::CubeTextureCore3D* coreCube() const { return static_cast<render::CubeTextureCore3D*>(texture()); }
    // The requested edge's level count and the strict rule of the context.
    bool mipLevelTooLarge(uint32_t level) const;
    // The checks of a face upload in their order; null when there is no
    // texture (disposed: nothing to do). 'compressed' refuses the upload
    // unless texture formats are strict.
    render::CubeTextureCore3D* faceUploadTarget(bool given, const char* name, bool compressed, uint32_t side,
                                                uint32_t miplevel);
    // One face level with the batch around it, and its record.
    bool uploadOneFace(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width,
                       int32_t height, bool inverted, uint32_t side, uint32_t miplevel);
    DecodeFacts decodeFacts() const;
    // Decodes a container (on the decoding thread for an asynchronous
    // upload); leaves the decoder and the chosen encoding for the main thread.
    void decode(const uint8_t* bytes, uint32_t length, const DecodeFacts& facts);
    // The decoded faces into the cube, on the main thread.
    void uploadDecoded();
    void raiseForState();

    std::unique_ptr<render::QtfTextureDecoder> m_decoder;
    std::atomic<int32_t> m_uploadState { kDone };
    int32_t m_chosenKind = -1;
    platform::TSafeThread m_decodeThread { platform::ThreadType::TextureDecode, platform::TSafeThread::HeapGuard::None };
    std::vector<uint8_t> m_dataCopy;
    uint8_t m_formatVersion = 0;
    uint32_t m_compressedFormatMask = 0;
};

class TextureRectangle3DObject final : public TextureBase3DObject {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.RectangleTexture.dispose", "RectangleTexture3D_dispose",
                                                      "textureId" };

    using TextureBase3DObject::TextureBase3DObject;
    static TextureRectangle3DObject* create(PlayerToplevel& top, render::RectangleTextureCore3D* core,
                                            qorex::OxmObject* context3D, Context3DRecords* records);
    int32_t bindingKind() const override { return 3; }

    // ---- Natives ----
    void uploadFromBitmapData(BitmapDataObject* source);
    void uploadFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset);
};

// The class objects only give their classes a fresh prototype.
template <int Kind>
class TextureClass3D final : public qorex::ClassClosure {
public:
    explicit TextureClass3D(qorex::DispatchTable* cvtable) : ClassClosure(cvtable) { }
    TextureClass3D(qorex::DispatchTable* cvtable, qorex::CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    {
    }
};
using TextureBase3DClass = TextureClass3D<0>;
using Texture3DClass = TextureClass3D<1>;
using TextureCube3DClass = TextureClass3D<2>;
using TextureRectangle3DClass = TextureClass3D<7>;

} // namespace coreplayer
