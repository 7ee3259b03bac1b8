#pragma once
// The native 3D context behind a script Context3D: the state record script
// code sets, the back-buffer configuration, the resources made through it
// with their budgets, and the clear, draw and present steps it hands to its
// back end. Abstract: a GL back end derives from it, and a disposed
// Context3D holds the placeholder (DisposedRenderContext3D). Everything runs
// synchronously on the player's main thread.
//
// Operations that take a Context3DEnvironment raise the precise error
// through it; without one they answer false and change nothing.

#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/core/Context3DState.h"
#include "render/bitmaps/core/FloatTriple.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform { class BackgroundThreadManager; }

namespace render {

class Context3DEnvironment;
class Context3DTelemetry;
class CubeTextureCore3D;
class IndexBufferCore3D;
class LockablePixelStore;
class ProgramCore3D;
class TextureCore3D;
class RectangleTextureCore3D;
class Texture2DCore3D;
class VertexBufferCore3D;
class VideoTextureCore3D;

// A framebuffer a back end makes for the back buffer or texture targets.
class RenderTarget3D {
public:
    virtual ~RenderTarget3D() = default;
    // Whether it is configured for colour outputs of this kind.
    virtual bool matches(int32_t width, int32_t height, int32_t antiAlias, bool enableDepthAndStencil, int32_t format,
                         bool renderTargetFlag) const = 0;
    virtual bool configure(int32_t width, int32_t height, int32_t antiAlias, bool enableDepthAndStencil, int32_t format,
                           bool renderTargetFlag) = 0;
    // Colour output 0 ('outputs' colour outputs in use), and outputs 1 to 3.
    virtual void attachColor(TextureCore3D* texture, int32_t surfaceSelector, int32_t outputs) = 0;
    virtual void attachColorAt(int32_t output, TextureCore3D* texture, int32_t surfaceSelector) = 0;
    virtual void detachColor() = 0;
    virtual void detachColorAt(int32_t output) = 0;
};

class RenderContext3D {
public:
    static constexpr uint32_t kMaxBackBufferCap = 16384;
    static constexpr uint32_t kMinBackBufferSize = 32;
    static constexpr uint32_t kMaxDrawCalls = 32768;
    static constexpr int32_t kTargetCacheSize = 16;

    // Behaviour flags taken from the requesting code's compatibility flags.
    enum Behaviour : int32_t {
        kStrictTextureFormats,      // flag bit 5
        kStrictMipLevels,           // 6
        kResetClearOnConfigure,     // 7
        kStrictSamplerFormatError,  // 8
        kFirstDrawClearRule,        // 12
        kUnmaskedStencilReference,  // 9
        kBehaviourCount
    };

    explicit RenderContext3D(int32_t profile);
    // Releases the state's references, deletes every deferred release and
    // detaches the resources still listed (they live on for their script
    // objects).
    virtual ~RenderContext3D();
    RenderContext3D(const RenderContext3D&) = delete;
    RenderContext3D& operator=(const RenderContext3D&) = delete;

    // ---- The back end's operations ----
    // Detects the device and fixes the profile.
    virtual bool initialize() { return true; }
    // The last step of present (base: the target cache is purged at the next binding).
    virtual void afterPresent() { m_purgeTargets = true; }
    // Executes drawingState() (a clear or a draw).
    virtual bool draw() = 0;
    virtual Texture2DCore3D* createTexture(int32_t width, int32_t height, int32_t format, bool renderTarget,
                                           int32_t streamingLevels) = 0;
    virtual CubeTextureCore3D* createCubeTexture(int32_t edge, int32_t format, bool renderTarget, int32_t streamingLevels) = 0;
    virtual RectangleTextureCore3D* createRectangleTexture(int32_t width, int32_t height, int32_t format,
                                                           bool renderTarget) = 0;
    virtual VideoTextureCore3D* createVideoTexture() { return nullptr; }
    virtual ProgramCore3D* createProgram() = 0;
    virtual IndexBufferCore3D* createIndexBuffer(int32_t indexCount, int32_t usage) = 0;
    virtual VertexBufferCore3D* createVertexBuffer(int32_t vertexCount, int32_t dwordsPerVertex, int32_t usage,
                                                   int32_t instancesPerElement) = 0;
    // True when the platform plane showed the frame directly.
    virtual bool presentToPlane() = 0;
    // Copies the back buffer into a CPU pixel store.
    virtual bool readBack(LockablePixelStore* store) = 0;
    // The render-mode code the context runs as.
    virtual int32_t renderModeCode() const = 0;
    virtual void driverInfo(std::string& out) const = 0;
    virtual bool isContextLost() const = 0;
    // Where the back buffer shows on the device: {left, top, right, bottom}
    // in device pixels, all zero until placed. A back end that shows it
    // through a plane moves the plane when it changes.
    void placeOnDevice(int32_t left, int32_t top, int32_t right, int32_t bottom);
    const int32_t* devicePlacement() const { return m_placement; }
    // The device's back-buffer limit.
    virtual uint32_t maxBackBufferSize() const { return 2048; }
    virtual uint32_t profileMaxTextureSize() const { return contextProfileMaxTextureSize(m_profile); }
    virtual uint32_t compressedFormatMask() const = 0;
    virtual RenderTarget3D* createRenderTarget(bool isBackBuffer) { return nullptr; }

    // ---- Setters (state record); false while a draw runs ----
    bool setCulling(int32_t face);
    bool setFillMode(int32_t mode);
    bool setDepthTest(bool depthMask, int32_t compare);
    bool setScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    // 'bufferOffset' in 32-bit words.
    bool setVertexStream(int32_t index, VertexBufferCore3D* buffer, int32_t bufferOffset, int32_t format,
                         Context3DEnvironment* environment);
    bool setColorMask(bool red, bool green, bool blue, bool alpha);
    bool setBlendFactors(int32_t source, int32_t destination);
    bool setStencilReference(int32_t reference, int32_t readMask, int32_t writeMask);
    // Face 1 front, 2 back, 3 both; 0 stores nothing and answers false.
    bool setStencilActions(int32_t face, int32_t compare, int32_t depthFail, int32_t depthPassStencilFail,
                           int32_t bothPass);
    bool setSamplerState(int32_t sampler, int32_t wrap, int32_t filter, int32_t mipFilter, Context3DEnvironment* environment);
    bool setTexture(int32_t sampler, TextureCore3D* texture, Context3DEnvironment* environment);
    // 'declarations': the program's 16 sampler declarations (null: none).
    bool setProgram(ProgramCore3D* program, const SamplerToken* declarations);
    // Program type 0 vertex (250 registers), 1 fragment (200).
    bool setConstantsFromFloats(int32_t programType, const float* values, int32_t firstRegister, int32_t count,
                                Context3DEnvironment* environment);
    bool setConstantsFromDoubles(int32_t programType, const double* values, int32_t firstRegister, int32_t count,
                                 Context3DEnvironment* environment);
    // Slot 0..3; a null texture unbinds.
    bool setRenderTarget(TextureCore3D* texture, bool enableDepthAndStencil, int32_t surfaceSelector, int32_t antiAlias,
                         int32_t slot);

    // ---- Back buffer ----
    bool configureBackBuffer(uint32_t width, uint32_t height, uint32_t antiAlias, bool enableDepthAndStencil,
                             const FloatTriple& scale);
    uint32_t maxBackBufferWidth() const;
    uint32_t maxBackBufferHeight() const;
    void setMaxBackBufferWidth(uint32_t value);
    void setMaxBackBufferHeight(uint32_t value);
    bool widthInRange(uint32_t width) const { return width >= kMinBackBufferSize && width <= maxBackBufferWidth(); }
    bool heightInRange(uint32_t height) const { return height >= kMinBackBufferSize && height <= maxBackBufferHeight(); }
    uint32_t backBufferWidth() const { return uint32_t(m_embedded.backBuffer.width); }
    uint32_t backBufferHeight() const { return uint32_t(m_embedded.backBuffer.height); }

    // ---- Frames ----
    bool clear(float red, float green, float blue, float alpha, uint8_t stencil, float depth, uint8_t mask,
               bool errorChecking);
    // numTriangles -1: the buffer's index count / 3.
    bool drawTriangles(IndexBufferCore3D* indexBuffer, int32_t numTriangles, int32_t firstIndex, bool errorChecking,
                       int32_t numInstances, bool instanced);
    // Nothing without an environment. Raises 3692 (with errorChecking)
    // when the back buffer's colour was not cleared since the last present.
    void present(bool errorChecking, Context3DEnvironment* environment, bool& firstValidFrame);
    bool countDrawCall();
    void resetDrawCalls() { m_drawCalls = 0; }
    void finishPendingWork() { }
    bool presentedClearedFrame() const { return m_presentedClearedFrame; }
    // The execution's error checking (read by draw).
    bool executingWithErrorChecking() const { return m_executeErrorChecking; }

    // ---- Draw-state checks ----
    // Each raises its error through 'environment', or answers false without
    // one. A clear checks only the render targets; a draw checks everything
    // in a fixed order, so the first failing check decides the error. The
    // only state they change: an anisotropic filter without mipmaps becomes
    // linear, and the textures' first-sampler marks.
    bool checkRenderTargets(const Context3DState& state, Context3DEnvironment* environment) const;
    bool checkClears(const Context3DState& state, Context3DEnvironment* environment) const;
    bool checkSamplers(const SamplerToken& token, const RenderResource3D* texture, Context3DEnvironment* environment) const;
    bool validateDrawState(Context3DState& state, Context3DEnvironment* environment) const;
    // The render-target and clear checks of the current state, for a read-back.
    bool checkTargetsForReadBack(Context3DEnvironment* environment);
    // Not null, of this context and valid.
    bool usable(const RenderResource3D* resource) const
    {
        return resource && resource->context() == this && resource->isValid();
    }

    // ---- Render-target binding (a back end's clear or draw) ----
    // The framebuffer the drawing state asks for: the back buffer's, or a
    // cached one with the state's textures attached (16 at most, the last
    // reused when full). targetChanged is false when the framebuffer bound
    // last serves again. Null when one cannot be configured.
    RenderTarget3D* bindRenderTarget(bool& targetChanged);
    int32_t targetCacheCount() const { return int32_t(m_targetCache.size()); }
    RenderTarget3D* targetCacheEntry(int32_t index) const { return m_targetCache[size_t(index)].target.get(); }
    int32_t currentTargetEntry() const { return m_currentTargetEntry; }
    RenderTarget3D* backBufferTarget() const { return m_backBufferTarget.get(); }

    // ---- Accounting ----
    bool reserve(int32_t kind, uint32_t bytes);
    void release(int32_t kind, uint32_t bytes);
    void addCompressed(int32_t index, uint32_t bytes);
    void removeCompressed(int32_t index, uint32_t bytes);
    // Bytes of a texture by the format table; with the mip chain unless singleLevel.
    static uint32_t textureBytes(uint32_t width, uint32_t height, int32_t format, bool singleLevel);
    double totalGpuMemory() const;
    int32_t profileTier() const { return contextProfileTier(m_profile); }
    // Never 0 or 4294967295; the first is 2.
    uint32_t nextResourceId();
    void reportResources() const;

    // ---- Resources ----
    void registerResource(RenderResource3D* resource);
    void unregisterResource(RenderResource3D* resource);
    void deferRelease(RenderResource3D* resource) { m_deferredReleases.push_back(resource); }
    // Deletes deferred releases no longer attached (all with 'force').
    void reapDeferredReleases(bool force);
    void detachAllResources();
    const std::vector<RenderResource3D*>& resources() const { return m_resources; }
    size_t deferredReleaseCount() const { return m_deferredReleases.size(); }

    // ---- Support for a back end's draw ----
    static bool noVisibleEffect(const Context3DState& state);
    // 0 none, 1 one face's stencil, 2 front only, 3 both faces differ.
    static int32_t stencilUsage(const Context3DState& state);
    static bool needsBaseLevelOnly(const SamplerToken& token);
    void noteClear(const Context3DState& state);
    static void flipRowsVertically(uint32_t* pixels, int32_t wordsPerRow, int32_t rowCount, int32_t rowStride);
    // Converts 'bgra' rows (source format 1; 'sourceStride' bytes apart,
    // negative for bottom-up rows) to the texture's base format
    // 'targetFormat': halves (truncated) or floats of the channels, the
    // packed 565 and 4444 words, or S3TC blocks from the block encoder when
    // the texture's compressed kind is 0x01 (DXT1) or 0x10 (DXT5). The
    // buffer is the caller's (not zeroed for the uncompressed targets);
    // 'outStride' gets the bytes of one converted row (of blocks). Null for
    // any other pair, a block target of another kind, or no memory.
    std::unique_ptr<uint8_t[]> uploadTextureData(const TextureCore3D& texture, const uint8_t* pixels,
                                                 int32_t sourceFormat, int32_t sourceStride, int32_t width,
                                                 int32_t height, int32_t targetFormat, int32_t& outStride) const;

    // ---- Attachment ----
    // Copies the behaviour flags from a 16-bit compatibility flag word.
    void setBehaviourFlags(uint32_t compatibilityFlags);
    bool behaviour(Behaviour flag) const { return m_behaviour[flag]; }
    void setBackgroundThreads(platform::BackgroundThreadManager* threads) { m_backgroundThreads = threads; }
    platform::BackgroundThreadManager* backgroundThreads() const { return m_backgroundThreads; }
    void setTelemetry(Context3DTelemetry* telemetry) { m_telemetry = telemetry; }

    // ---- Fields read by the script side and the back end ----
    int32_t profile() const { return m_profile; }
    void setProfile(int32_t profile) { m_profile = profile; }
    // The record setters write; null while a draw executes.
    Context3DState* state() const { return m_state; }
    // The record a draw executes; null outside one.
    const Context3DState* drawingState() const { return m_drawingState; }
    const Context3DState& currentState() const { return m_embedded; }
    uint32_t usedBytes(int32_t kind) const { return m_usedBytes[kind]; }
    uint32_t usedCount(int32_t kind) const { return m_usedCount[kind]; }
    uint32_t maxBytes(int32_t kind) const { return m_maxBytes[kind]; }
    uint32_t maxCount(int32_t kind) const { return m_maxCount[kind]; }
    uint32_t compressedBytes(int32_t index) const { return m_compressedBytes[index]; }
    uint32_t compressedCount(int32_t index) const { return m_compressedCount[index]; }
    uint32_t drawCalls() const { return m_drawCalls; }
    uint32_t presentCount() const { return m_presentCount; }
    uint32_t backBufferClearMask() const { return m_backBufferClearMask; }
    uint32_t renderTextureClearMask() const { return m_renderTextureClearMask; }
    bool purgeTargets() const { return m_purgeTargets; }
    // The requesting content's version (some errors depend on it).
    int32_t contentVersion() const { return m_contentVersion; }
    void setContentVersion(int32_t version) { m_contentVersion = version; }

protected:
    void setResourceIdCounter(uint32_t value) { m_resourceIdCounter = value; }
    // A back end's teardown, while its own members still stand: the
    // state's references go, the deferred releases are deleted and every
    // resource is detached (each lets go of its device objects first).
    void releaseResourcesForTeardown();
    // Then the framebuffers: the cached ones and the back buffer's.
    void deleteRenderTargets();
    // The record a draw executes, for the checks; null outside one.
    Context3DState* drawingRecord() const { return m_drawingState; }
    // After the placement changed.
    virtual void placementChanged() { }

private:
    // Runs draw with the record moved to drawingState, restoring it however draw ends.
    bool execute(bool errorChecking);
    // The registers of a setConstants call, or null when it is refused.
    float (*constantRegisters(int32_t programType, int32_t firstRegister, int32_t count,
                              Context3DEnvironment* environment))[4];
    void unbindTarget(int32_t slot);

    // A texture the bound framebuffer has attached (not counted: its
    // attachment count keeps it alive).
    struct BoundTarget {
        TextureCore3D* texture = nullptr;
        uint32_t id = 0;
        int32_t surfaceSelector = 0;
        uint8_t enableDepthAndStencil = 0;
        uint8_t antiAlias = 0;
    };
    struct CachedTarget {
        std::unique_ptr<RenderTarget3D> target;
        bool used = false;
    };
    bool boundTargetsMatch(const Context3DState& state, int32_t outputs) const;
    void detachBoundTargets(int32_t outputs);
    void purgeTargetCache();
    RenderTarget3D* attachTargets(Context3DState& state, int32_t outputs);
    RenderTarget3D* bindBackBuffer(bool detached, bool& targetChanged);

    platform::BackgroundThreadManager* m_backgroundThreads = nullptr;
    Context3DTelemetry* m_telemetry = nullptr;
    uint32_t m_maxBytes[ResourceKind::kCount];
    uint32_t m_maxCount[ResourceKind::kCount];
    uint32_t m_usedBytes[ResourceKind::kCount] = {};
    uint32_t m_usedCount[ResourceKind::kCount] = {};
    uint32_t m_maxDrawCalls = kMaxDrawCalls;
    uint32_t m_drawCalls = 0;
    uint32_t m_compressedBytes[3] = {};
    uint32_t m_compressedCount[3] = {};
    std::vector<RenderResource3D*> m_resources;
    uint32_t m_presentCount = 0;
    int32_t m_placement[4] = { 0, 0, 0, 0 };
    uint32_t m_resourceIdCounter = 1;
    uint32_t m_backBufferClearMask = 0;
    uint32_t m_renderTextureClearMask = 0;
    bool m_presentedClearedFrame = false;
    int32_t m_profile = -1;
    bool m_purgeTargets = false;
    std::vector<RenderResource3D*> m_deferredReleases;
    Context3DState* m_state = nullptr;
    Context3DState* m_drawingState = nullptr;
    Context3DState m_embedded;
    bool m_behaviour[kBehaviourCount];
    uint32_t m_maxBackBufferWidthOverride = 0;
    uint32_t m_maxBackBufferHeightOverride = 0;
    bool m_executeErrorChecking = false;
    int32_t m_contentVersion = 0;
    std::vector<CachedTarget> m_targetCache;
    int32_t m_currentTargetEntry = -1;
    BoundTarget m_boundTargets[Context3DState::kTargets];
    std::unique_ptr<RenderTarget3D> m_backBufferTarget;
};

} // namespace render
