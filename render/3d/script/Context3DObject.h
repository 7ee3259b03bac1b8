#pragma once
// The native half of zolvo.display3D::Context3D: the script door to a 3D
// context core. It owns its core (after dispose the placeholder), keeps the
// back-buffer request and its resolution scaling, the error-checking
// switch, the cached driver text and the textures whose uploads finish in
// the background. Only its Stage3D makes one (script construction raises
// ArgumentError 2012) and attaches a core to it.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "render/bitmaps/core/FloatTriple.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

#include <list>
#include <memory>
#include <string>
#include <optional>

namespace render {
class RenderContext3D;
class VideoTextureCore3D;
} // namespace render

namespace qorex { class Matrix3DObject; }

namespace coreplayer {

class BitmapDataObject;
class Context3DBitmaps;
class Context3DHost;
class Context3DObject;
class CorePlayer;
class Context3DRecords;
class IndexBuffer3DObject;
class PlayerToplevel;
class Program3DObject;
class Texture3DObject;
class TextureCube3DObject;
class TextureRectangle3DObject;
class TextureBase3DObject;
class TextureVideo3DObject;
class VertexBuffer3DObject;

// Makes the VideoTexture script object over a core video texture (the
// video side's, which sits above the 3D classes); null when it cannot.
class Context3DVideoTextureMaker {
public:
    virtual ~Context3DVideoTextureMaker() = default;
    virtual TextureVideo3DObject* makeVideoTexture(PlayerToplevel& top, Context3DObject& context,
                                                   render::VideoTextureCore3D* core) = 0;
};

// A texture whose upload runs on a worker; the Context3D finishes it on
// the main thread.
class Context3DPendingUpload {
public:
    virtual ~Context3DPendingUpload() = default;
    // 0 none, the in-flight state while the worker runs, else finished.
    virtual int32_t uploadState() const = 0;
    // On the main thread: the completion event for a finished upload.
    virtual void completeUpload() = 0;
    // Waits for the worker without a time limit and frees its job.
    virtual void cancelUpload() = 0;
};

class Context3DObject final : public EventDispatcherObject {
public:
    // The in-flight upload states of 2D and cube textures.
    static constexpr int32_t kTextureUploading = 6;
    static constexpr int32_t kCubeTextureUploading = 7;

    struct BackBufferRequest {
        int32_t width = 0;
        int32_t height = 0;
        int32_t antiAlias = 0;   // clamped to 0..8
        bool enableDepthAndStencil = false;
        bool wantsBestResolution = false;
        bool wantsBestResolutionOnBrowserResize = false;
    };

    Context3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~Context3DObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    static Context3DObject* create(PlayerToplevel& top);
    // Destroys any previous core, takes 'core', binds the Stage3D ('host'
    // is the object 'stage3D' seen as the host) and copies the request's
    // compatibility flags into the core's behaviour.
    void attach(qorex::OxmObject* stage3D, Context3DHost* host, std::unique_ptr<render::RenderContext3D> core,
                uint32_t compatibilityFlags);
    // ---- Texture binding (the compiled setTextureAt and setRenderToTexture) ----
    // Binds 'texture' (null: none) to 'sampler'; the core checks the index.
    void setTextureInternal(int32_t sampler, TextureBase3DObject* texture);
    // 'textureKind' as bindingKind gives it (0 with a null texture).
    void setRenderToTextureInternal(TextureBase3DObject* texture, int32_t textureKind, bool enableDepthAndStencil,
                                    int32_t antiAlias, int32_t surfaceSelector, int32_t colorOutputIndex);

    // Once a tick: finished background uploads send their events.
    void frameStep();
    // A texture upload now runs in the background ('owner' is its script object).
    void addPendingUpload(qorex::OxmObject* owner, Context3DPendingUpload* upload, bool cube);

    render::RenderContext3D* renderCore() const { return m_core.get(); }
    bool disposed() const { return m_disposed; }
    bool backBufferConfigured() const { return m_backBufferConfigured; }
    const render::FloatTriple& scale() const { return m_scale; }
    const std::optional<BackBufferRequest>& backBufferRequest() const { return m_request; }
    bool strictTextureFormats() const;
    bool strictMipLevels() const;

    // ---- Natives ----
    qorex::String* get_driverInfo();
    double get_totalGPUMemory();
    void dispose(bool recreate);
    bool get_enableErrorChecking() { return m_errorChecking; }
    void set_enableErrorChecking(bool on) { m_errorChecking = on; }
    void configureBackBuffer(int32_t width, int32_t height, int32_t antiAlias, bool enableDepthAndStencil,
                             bool wantsBestResolution, bool wantsBestResolutionOnBrowserResize);
    qorex::String* get_profile();
    int32_t get_backBufferWidth();
    int32_t get_backBufferHeight();
    int32_t get_maxBackBufferWidth();
    void set_maxBackBufferWidth(int32_t value);
    int32_t get_maxBackBufferHeight();
    void set_maxBackBufferHeight(int32_t value);
    IndexBuffer3DObject* createIndexBuffer(int32_t numIndices, qorex::String* bufferUsage);
    VertexBuffer3DObject* createVertexBuffer(int32_t numVertices, int32_t data32PerVertex, qorex::String* bufferUsage);
    VertexBuffer3DObject* createVertexBufferForInstances(int32_t numVertices, int32_t data32PerVertex,
                                                         int32_t instancesPerElement, qorex::String* bufferUsage);
    Program3DObject* createProgram();
    Texture3DObject* createTexture(int32_t width, int32_t height, qorex::String* format, bool optimizeForRenderToTexture,
                                   int32_t streamingLevels);
    TextureCube3DObject* createCubeTexture(int32_t size, qorex::String* format, bool optimizeForRenderToTexture,
                                           int32_t streamingLevels);
    TextureRectangle3DObject* createRectangleTexture(int32_t width, int32_t height, qorex::String* format,
                                                     bool optimizeForRenderToTexture);
    TextureVideo3DObject* createVideoTexture();
    // Render state (Context3DSetters.cpp): each converts its arguments and
    // calls one core setter; none tests the disposed flag (after dispose
    // they act on the placeholder core).
    void setBlendFactors(qorex::String* sourceFactor, qorex::String* destinationFactor);
    void setColorMask(bool red, bool green, bool blue, bool alpha);
    void setCulling(qorex::String* triangleFaceToCull);
    void setDepthTest(bool depthMask, qorex::String* passCompareMode);
    void setFillMode(qorex::String* fillMode);
    void setStencilActions(qorex::String* triangleFace, qorex::String* compareMode, qorex::String* actionOnBothPass,
                           qorex::String* actionOnDepthFail, qorex::String* actionOnDepthPassStencilFail);
    void setStencilReferenceValue(uint32_t referenceValue, uint32_t readMask, uint32_t writeMask);
    void setScissorRectangle(qorex::OxmObject* rectangle);
    void setSamplerStateAt(int32_t sampler, qorex::String* wrap, qorex::String* filter, qorex::String* mipfilter);
    void setProgram(Program3DObject* program);
    void setProgramConstantsFromVector(qorex::String* programType, int32_t firstRegister, qorex::OxmObject* data,
                                       int32_t numRegisters);
    void setProgramConstantsFromMatrix(qorex::String* programType, int32_t firstRegister, qorex::Matrix3DObject* matrix,
                                       bool transposedMatrix);
    void setProgramConstantsFromByteArray(qorex::String* programType, int32_t firstRegister, int32_t numRegisters,
                                          qorex::OxmObject* data, uint32_t byteArrayOffset);
    void setVertexBufferAt(int32_t index, VertexBuffer3DObject* buffer, int32_t bufferOffset, qorex::String* format);
    void setRenderToBackBuffer();
    // Frames (Context3DDrawing.cpp): the only methods whose behaviour
    // depends on enableErrorChecking.
    void clear(double red, double green, double blue, double alpha, double depth, uint32_t stencil, uint32_t mask);
    void drawTriangles(IndexBuffer3DObject* indexBuffer, int32_t firstIndex, int32_t numTriangles);
    void drawTrianglesInstanced(IndexBuffer3DObject* indexBuffer, int32_t numInstances, int32_t firstIndex,
                                int32_t numTriangles);
    void present();
    // The back buffer into 'destination's top-left corner, its alpha
    // raised to the largest colour byte there; the draw-call budget is
    // full again after it.
    void drawToBitmapData(BitmapDataObject* destination);

    // Where the records of this context's calls go (its class's; null: nowhere).
    Context3DRecords* records() const;

private:
    // The driverInfo text: the core's description with the mode and profile, or "Disposed".
    std::string driverInfoText() const;
    // ---- Frames (Context3DDrawing.cpp) ----
    // True when the call goes on: a disposed context raises 3694 with error
    // checking on and is ignored with it off.
    bool liveForFrame();
    // The tail of clear and the draws: with error checking on, a failed core
    // call is examined by the core's validation (its own error), and 3710
    // is raised when that finds the state valid.
    void guardCoreCall(bool succeeded);
    void draw(IndexBuffer3DObject* indexBuffer, int32_t firstIndex, int32_t numTriangles, int32_t numInstances,
              bool instanced);

    // ---- Creation (Context3DCreation.cpp) ----
    // 3694 once disposed.
    void checkNotDisposed();
    // The core's admission of one resource of 'kind'; 3691 when refused.
    void admit(int32_t kind, uint32_t bytes);
    // The size checks of the two vertex-buffer creations after their first steps.
    VertexBuffer3DObject* makeVertexBuffer(int32_t numVertices, int32_t data32PerVertex, int32_t instancesPerElement,
                                           qorex::String* bufferUsage);
    // The bufferUsage code, the admission of 'kind' released when the string is refused.
    int32_t bufferUsageAfterAdmission(int32_t kind, uint32_t bytes, qorex::String* bufferUsage);
    // The checks the 2D and cube creations share after their size checks.
    void checkTextureFormat(int32_t edgeMinimum, int32_t format);
    int32_t textureFormat(qorex::String* format);
    // Charges a compressed format to the compressed-texture counters of 'index'.
    void chargeCompressed(int32_t index, int32_t format, uint32_t bytes);

    struct Pending {
        KKgc::RCPtr<qorex::OxmObject> owner;
        Context3DPendingUpload* upload;
    };

    PlayerToplevel* top() const;
    void applyRequest();
    void cancelPendingUploads();
    void stepPending(std::list<Pending>& list, int32_t inFlight);
    void setMaximum(int32_t value, bool width);

    bool m_disposed = false;
    bool m_errorChecking = false;
    bool m_backBufferConfigured = false;
    bool m_widthInRange = false;
    bool m_heightInRange = false;
    KKgc::RCPtr<qorex::OxmObject> m_stage3D;
    Context3DHost* m_host = nullptr;
    // The player's records when the context was attached.
    Context3DRecords* m_playerRecords = nullptr;
    std::unique_ptr<render::RenderContext3D> m_core;
    std::list<Pending> m_pendingTextures;
    std::list<Pending> m_pendingCubeTextures;
    render::FloatTriple m_scale;
    std::optional<BackBufferRequest> m_request;
    int32_t m_driverInfoState = 0;   // 0 none, 1 a live core's text, 2 "Disposed"
    KKgc::RCPtr<qorex::String> m_driverInfoText;
};

class Context3DClass final : public qorex::ClassClosure {
public:
    explicit Context3DClass(qorex::DispatchTable* cvtable) : ClassClosure(cvtable) { }
    Context3DClass(qorex::DispatchTable* cvtable, qorex::CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    {
    }
    bool get_supportsVideoTexture() { return true; }

    // Not owned; both outlive the class's contexts. Records set here take
    // the place of the player's telemetry's (tests).
    Context3DRecords* records() const { return m_records; }
    // The records set here, else those installed for 'player' (null: none).
    Context3DRecords* recordsFor(const CorePlayer* player) const;
    void setRecords(Context3DRecords* records) { m_records = records; }
    Context3DVideoTextureMaker* videoTextureMaker() const { return m_videoTextures; }
    void setVideoTextureMaker(Context3DVideoTextureMaker* maker) { m_videoTextures = maker; }
    const Context3DBitmaps* bitmaps() const { return m_bitmaps; }
    void setBitmaps(const Context3DBitmaps* bitmaps) { m_bitmaps = bitmaps; }

private:
    Context3DRecords* m_records = nullptr;
    Context3DVideoTextureMaker* m_videoTextures = nullptr;
    const Context3DBitmaps* m_bitmaps = nullptr;
};

} // namespace coreplayer
