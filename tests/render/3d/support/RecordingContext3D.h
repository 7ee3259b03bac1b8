/*
 * Stands in for a GPU back end by keeping flags, counters and text lines where a real one would
 * call a driver. A test fills a settings struct and passes it to the context, which hands its
 * address to the lazy textures, so later changes to those settings reach existing ones. Context
 * and render targets write to two separate logs owned by the test, which must outlive them.
 * Textures point into the context's settings, so the context has to outlive their use. No pixel,
 * vertex or index data is stored; only the hooks get to see uploaded bytes.
 */
#pragma once
// A 3D context core for tests: it logs what the base and the script side
// ask of its back end, answers with the settings a test chooses (the
// profile it picks, a lost device, a direct presentation, the device's
// back-buffer limit, a draw that throws, how a program upload goes). Like a
// back end, each clear or draw runs the draw-state checks, binds its render
// target, counts against the draw-call budget and notes clears. Its
// resources of every kind are registered like a back end's; its render
// targets log what is attached to them.

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace render::test {

// The context keeps its own copy, reachable through settings(). Most values are read at each call,
// but programUpload is copied when a program is created and targetLog when a render target is.
struct RecordingSettings {
    bool initializes = true;
    int32_t chosenProfile = -2;   // the profile initialize fixes (-2: keep the requested one)
    bool lost = false;
    bool presentsDirectly = false;
    uint32_t deviceLimit = 16384;
    int32_t renderMode = 3;
    std::string driver = "Recording";
    // Runs after the draw has been counted and before the checks, so a draw that throws here still
    // shows in draws().
    std::function<void()> duringDraw;   // called inside draw (may throw)
    bool validates = true;              // draw runs the draw-state checks
    uint32_t maxTextureSize = 0;        // the profile's maximum texture size (0: the core's)
    // A program upload (none: accepted with an empty summary).
    std::function<bool(ProgramCore3D&, const uint8_t*, uint32_t, const uint8_t*, uint32_t, Context3DEnvironment*,
                       TshlErrorRecord&)>
        programUpload;
    // Borrowed; null turns the target log off.
    std::vector<std::string>* targetLog = nullptr;   // what the render targets are asked
    // 2D textures count as valid only once allocated (as GL textures do),
    // and each level upload goes to this check (none: accepted).
    bool lazyTextures = false;
    // Arguments in order: pixels, bytes per row, source format, width, height, inverted. Its
    // result becomes the result of uploadLevel.
    std::function<bool(const uint8_t*, int32_t, int32_t, int32_t, int32_t, bool)> textureUpload;
};

// A render target that remembers its configuration and logs its calls.
class RecordingTarget final : public RenderTarget3D {
public:
    RecordingTarget(int32_t serial, std::vector<std::string>* log) : m_serial(serial), m_log(log) { }
    // The configured flag matters because m_config starts as all zeros: without it a request of
    // zeros would match a target that was never configured.
    bool matches(int32_t width, int32_t height, int32_t antiAlias, bool depth, int32_t format, bool flag) const override
    {
        return m_configured && m_config == Config { width, height, antiAlias, depth, format, flag };
    }
    // Remembers and logs the request even when it fails. After configure with width 0 the answer
    // is false, yet matches() accepts the same values.
    bool configure(int32_t width, int32_t height, int32_t antiAlias, bool depth, int32_t format, bool flag) override
    {
        m_config = { width, height, antiAlias, depth, format, flag };
        m_configured = true;
        // The log line has the size only, for example "target 0: configure 64x32"; the other four
        // values show through matches().
        note("configure " + std::to_string(width) + "x" + std::to_string(height));
        return width > 0 && height > 0;
    }
    // The texture's id is written to the log, so the texture must not be null.
    void attachColor(TextureCore3D* texture, int32_t face, int32_t outputs) override
    {
        note("attachColor " + std::to_string(texture->id()) + " face " + std::to_string(face) + " outputs "
             + std::to_string(outputs));
    }
    // The third argument is left unnamed and does not appear in the log.
    void attachColorAt(int32_t output, TextureCore3D* texture, int32_t) override
    {
        note("attachColorAt " + std::to_string(output) + " " + std::to_string(texture->id()));
    }
    void detachColor() override { note("detachColor"); }
    void detachColorAt(int32_t output) override { note("detachColorAt " + std::to_string(output)); }
    int32_t serial() const { return m_serial; }

private:
    // The defaulted comparison covers all six fields, so a field added here takes part in
    // matches() by itself.
    struct Config {
        int32_t width, height, antiAlias;
        bool depth;
        int32_t format;
        bool flag;
        friend bool operator==(const Config&, const Config&) = default;
    };
    void note(const std::string& what)
    {
        if (m_log)
            m_log->push_back("target " + std::to_string(m_serial) + ": " + what);
    }
    int32_t m_serial;
    std::vector<std::string>* m_log;
    Config m_config {};
    bool m_configured = false;
};

// A recording texture of core 'Core': valid only once allocated with lazy
// textures, its uploads handed to the settings' upload hook.
template <class Core>
class RecordingLazyTexture : public Core {
public:
    // The arguments go to the core's constructor in the order given, so each derived class has to
    // list them as its core expects. Members of the core are written with Core:: because a
    // template does not look up plain names in a base that depends on its parameter.
    template <class... Args>
    explicit RecordingLazyTexture(const RecordingSettings* settings, Args... args) : Core(args...), m_settings(settings)
    {
        Core::resetLevelsAfterAllocation();
    }
    ~RecordingLazyTexture() override { Core::releaseCharge(); }
    bool isValid() const override
    {
        // Without settings, or with lazyTextures off, the core alone decides. With it on, the
        // texture also needs an allocate() call, made directly or through uploadLevel.
        return Core::isValid() && (!m_settings || !m_settings->lazyTextures || m_allocated);
    }
    bool uploadLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width, int32_t height,
                     bool inverted) override
    {
        // Allocation comes before the hook, so a level the hook refuses still leaves a lazy
        // texture valid.
        allocate();
        if (m_settings && m_settings->textureUpload)
            return m_settings->textureUpload(pixels, bytesPerRow, sourceFormat, width, height, inverted);
        return true;
    }
    bool allocate() override
    {
        m_allocated = true;
        return true;
    }

private:
    // Points at the context's settings, not a copy. Null is allowed and means that uploads are
    // accepted and validity is the core's.
    const RecordingSettings* m_settings;
    bool m_allocated = false;
};

class RecordingTexture final : public RecordingLazyTexture<Texture2DCore3D> {
public:
    RecordingTexture(RenderContext3D* context, int32_t width, int32_t height, int32_t format, bool renderTarget = false,
                     int32_t streamingLevels = 0, const RecordingSettings* settings = nullptr)
        : RecordingLazyTexture(settings, context, width, height, format, renderTarget, streamingLevels)
    {
    }
};

class RecordingCubeTexture final : public RecordingLazyTexture<CubeTextureCore3D> {
public:
    RecordingCubeTexture(RenderContext3D* context, int32_t edge, int32_t format, bool renderTarget,
                         int32_t streamingLevels, const RecordingSettings* settings = nullptr)
        : RecordingLazyTexture(settings, context, edge, format, renderTarget, streamingLevels)
    {
    }
};

// Takes no settings, so lazyTextures and textureUpload have no effect on rectangle textures.
class RecordingRectangleTexture final : public RectangleTextureCore3D {
public:
    using RectangleTextureCore3D::RectangleTextureCore3D;
    ~RecordingRectangleTexture() override { releaseCharge(); }
    bool uploadLevel(const uint8_t*, int32_t, int32_t, int32_t, int32_t, bool) override { return true; }
    bool allocate() override { return true; }
};

class RecordingVideoTexture final : public VideoTextureCore3D {
public:
    using VideoTextureCore3D::VideoTextureCore3D;
    ~RecordingVideoTexture() override { releaseCharge(); }
    bool attachPlane() override { return true; }
    void detachPlane() override { }
};

class RecordingIndexBuffer final : public IndexBufferCore3D {
public:
    // The core takes usage before count, the reverse of this constructor; both are int32_t, so the
    // compiler would not notice a swap.
    RecordingIndexBuffer(RenderContext3D* context, int32_t count, int32_t usage) : IndexBufferCore3D(context, usage, count) { }
    bool upload(const void*, uint32_t, uint32_t) override { return true; }
    bool allocate() override { return true; }
};

class RecordingVertexBuffer final : public VertexBufferCore3D {
public:
    using VertexBufferCore3D::VertexBufferCore3D;
    // Accepts anything and keeps nothing, so a test cannot read vertices back from here.
    bool upload(const void*, uint32_t, uint32_t) override { return true; }
    bool allocate() override { return true; }
};

class RecordingProgram final : public ProgramCore3D {
public:
    using Upload = decltype(RecordingSettings::programUpload);
    // Holds its own copy of the hook: changing the setting later affects programs created after
    // that, not this one.
    RecordingProgram(RenderContext3D* context, Upload upload) : ProgramCore3D(context), m_upload(std::move(upload)) { }
    ~RecordingProgram() override { releaseProgramCharge(); }
    // Valid once an upload succeeded, as a linked GL program would be.
    bool isValid() const override { return m_linked; }
    bool upload(const uint8_t* vertex, uint32_t vertexSize, const uint8_t* fragment, uint32_t fragmentSize,
                Context3DEnvironment* environment, TshlErrorRecord& errors) override
    {
        // Each upload replaces the previous state, so a failed second upload makes a valid program
        // invalid. If the hook throws, neither the linked flag nor the count changes.
        m_linked = !m_upload || m_upload(*this, vertex, vertexSize, fragment, fragmentSize, environment, errors);
        ++uploads;
        return m_linked;
    }
    // Counts refused uploads too, as long as the hook returned.
    int32_t uploads = 0;

private:
    Upload m_upload;
    bool m_linked = false;
};

class RecordingContext3D final : public RenderContext3D {
public:
    explicit RecordingContext3D(int32_t profile, RecordingSettings settings = {}, std::vector<std::string>* log = nullptr)
        : RenderContext3D(profile), m_settings(std::move(settings)), m_log(log)
    {
    }
    // Writes to the log during destruction, so the log must outlive the context.
    ~RecordingContext3D() override { note("destroyed"); }

    RecordingSettings& settings() { return m_settings; }
    void setIdCounter(uint32_t value) { setResourceIdCounter(value); }
    // Clears are included, as they pass through draw() as well; so are draws that a check refused
    // or the hook aborted.
    int32_t draws() const { return m_draws; }
    // Each draw's view of the record: whether the setters' record was away.
    bool stateWasAwayDuringDraw() const { return m_stateAway; }

    bool initialize() override
    {
        note("initialize");
        // The profile is fixed before the result is returned, so it changes even when initializes
        // is false.
        if (m_settings.chosenProfile != -2)
            setProfile(m_settings.chosenProfile);
        return m_settings.initializes;
    }
    bool draw() override
    {
        ++m_draws;
        // Sampled before the hook runs, so that the hook cannot alter what is recorded.
        m_stateAway = state() == nullptr && drawingState() != nullptr;
        if (m_settings.duringDraw)
            m_settings.duringDraw();
        Context3DState& s = *drawingRecord();
        // Switching validates off skips the render target binding along with the checks, while
        // clears are still noted and draws still counted.
        if (m_settings.validates) {
            if (!validateDrawState(s, nullptr))
                return false;
            // Required by bindRenderTarget; its value is not used here.
            bool changed = false;
            if (!bindRenderTarget(changed))
                return false;
        }
        // A clear ends here and does not reach countDrawCall, whose answer decides whether an
        // ordinary draw succeeds.
        if (s.operation == Context3DState::kClear) {
            noteClear(s);
            return true;
        }
        return countDrawCall();
    }
    Texture2DCore3D* createTexture(int32_t width, int32_t height, int32_t format, bool renderTarget,
                                   int32_t streamingLevels) override
    {
        return registered(new RecordingTexture(this, width, height, format, renderTarget, streamingLevels, &m_settings));
    }
    CubeTextureCore3D* createCubeTexture(int32_t edge, int32_t format, bool renderTarget, int32_t streamingLevels) override
    {
        return registered(new RecordingCubeTexture(this, edge, format, renderTarget, streamingLevels, &m_settings));
    }
    RectangleTextureCore3D* createRectangleTexture(int32_t width, int32_t height, int32_t format, bool renderTarget) override
    {
        return registered(new RecordingRectangleTexture(this, width, height, format, renderTarget));
    }
    VideoTextureCore3D* createVideoTexture() override { return registered(new RecordingVideoTexture(this)); }
    ProgramCore3D* createProgram() override { return registered(new RecordingProgram(this, m_settings.programUpload)); }
    IndexBufferCore3D* createIndexBuffer(int32_t count, int32_t usage) override
    {
        return registered(new RecordingIndexBuffer(this, count, usage));
    }
    VertexBufferCore3D* createVertexBuffer(int32_t count, int32_t dwords, int32_t usage, int32_t instances) override
    {
        // Usage moves to the front, as the core's inherited constructor takes it first.
        return registered(new RecordingVertexBuffer(this, usage, count, dwords, instances));
    }
    // Not passed to registerResource, unlike the other create calls. Serials count from 0 in order
    // of creation, which is how log lines name a target.
    RenderTarget3D* createRenderTarget(bool) override { return new RecordingTarget(m_targets++, m_settings.targetLog); }
    uint32_t profileMaxTextureSize() const override
    {
        return m_settings.maxTextureSize ? m_settings.maxTextureSize : RenderContext3D::profileMaxTextureSize();
    }
    bool presentToPlane() override
    {
        note("presentToPlane");
        return m_settings.presentsDirectly;
    }
    // No pixels are written. A test learns from the log that a read was asked for, and a null
    // store gives false.
    bool readBack(LockablePixelStore* store) override
    {
        note(store ? "readBack" : "readBack without a store");
        return store != nullptr;
    }
    int32_t renderModeCode() const override { return m_settings.renderMode; }
    void driverInfo(std::string& out) const override { out = m_settings.driver; }
    bool isContextLost() const override { return m_settings.lost; }
    uint32_t maxBackBufferSize() const override { return m_settings.deviceLimit; }
    // No compressed format is reported, whatever the settings say.
    uint32_t compressedFormatMask() const override { return 0; }

private:
    // Keeps the concrete type, so a create call can register and return in one expression.
    template <class T>
    T* registered(T* resource)
    {
        registerResource(resource);
        return resource;
    }
    void note(const char* what)
    {
        if (m_log)
            m_log->push_back(what);
    }

    // Textures hold the address of this member, so it must stay in place while they are in use.
    RecordingSettings m_settings;
    std::vector<std::string>* m_log;
    int32_t m_draws = 0;
    int32_t m_targets = 0;
    bool m_stateAway = false;
};

} // namespace render::test
