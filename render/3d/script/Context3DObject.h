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
#include <optional>

namespace render { class RenderContext3D; }

namespace coreplayer {

class Context3DHost;
class PlayerToplevel;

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

private:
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
};

} // namespace coreplayer
