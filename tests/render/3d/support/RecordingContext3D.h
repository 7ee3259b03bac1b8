#pragma once
// A 3D context core for tests: it logs what the base and the script side
// ask of its back end, answers with the settings a test chooses (the
// profile it picks, a lost device, a direct presentation, the device's
// back-buffer limit, a draw that throws), counts each draw against the
// draw-call budget and notes each clear as a back end does. Its resources
// are registered like a back end's.

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"

#include <functional>
#include <string>
#include <vector>

namespace render::test {

struct RecordingSettings {
    bool initializes = true;
    int32_t chosenProfile = -2;   // the profile initialize fixes (-2: keep the requested one)
    bool lost = false;
    bool presentsDirectly = false;
    uint32_t deviceLimit = 16384;
    int32_t renderMode = 3;
    std::string driver = "Recording";
    std::function<void()> duringDraw;   // called inside draw (may throw)
};

class RecordingTexture final : public Texture2DCore3D {
public:
    RecordingTexture(RenderContext3D* context, int32_t width, int32_t height, int32_t format)
        : Texture2DCore3D(context, width, height, format)
    {
    }
    bool uploadLevel() override { return true; }
    bool allocate() override { return true; }
};

class RecordingIndexBuffer final : public IndexBufferCore3D {
public:
    RecordingIndexBuffer(RenderContext3D* context, int32_t count, int32_t usage) : IndexBufferCore3D(context, usage, count) { }
    bool upload(const void*, uint32_t, uint32_t) override { return true; }
    bool allocate() override { return true; }
};

class RecordingProgram final : public ProgramCore3D {
public:
    explicit RecordingProgram(RenderContext3D* context) : ProgramCore3D(context) { }
    bool isValid() const override { return true; }
    bool upload(const uint8_t*, uint32_t, const uint8_t*, uint32_t) override { return true; }
};

class RecordingContext3D final : public RenderContext3D {
public:
    explicit RecordingContext3D(int32_t profile, RecordingSettings settings = {}, std::vector<std::string>* log = nullptr)
        : RenderContext3D(profile), m_settings(std::move(settings)), m_log(log)
    {
    }
    ~RecordingContext3D() override { note("destroyed"); }

    RecordingSettings& settings() { return m_settings; }
    void setIdCounter(uint32_t value) { setResourceIdCounter(value); }
    int32_t draws() const { return m_draws; }
    // Each draw's view of the record: whether the setters' record was away.
    bool stateWasAwayDuringDraw() const { return m_stateAway; }

    bool initialize() override
    {
        note("initialize");
        if (m_settings.chosenProfile != -2)
            setProfile(m_settings.chosenProfile);
        return m_settings.initializes;
    }
    bool draw() override
    {
        ++m_draws;
        m_stateAway = state() == nullptr && drawingState() != nullptr;
        if (m_settings.duringDraw)
            m_settings.duringDraw();
        const Context3DState& s = *drawingState();
        if (s.operation == Context3DState::kClear) {
            noteClear(s);
            return true;
        }
        return countDrawCall();
    }
    Texture2DCore3D* createTexture(int32_t width, int32_t height, int32_t format, bool, int32_t) override
    {
        return registered(new RecordingTexture(this, width, height, format));
    }
    CubeTextureCore3D* createCubeTexture(int32_t, int32_t, bool, int32_t) override { return nullptr; }
    TextureCore3D* createRectangleTexture(int32_t, int32_t, int32_t, bool) override { return nullptr; }
    ProgramCore3D* createProgram() override { return registered(new RecordingProgram(this)); }
    IndexBufferCore3D* createIndexBuffer(int32_t count, int32_t usage) override
    {
        return registered(new RecordingIndexBuffer(this, count, usage));
    }
    VertexBufferCore3D* createVertexBuffer(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    bool presentToPlane() override
    {
        note("presentToPlane");
        return m_settings.presentsDirectly;
    }
    bool readBack(LockablePixelStore* store) override
    {
        note(store ? "readBack" : "readBack without a store");
        return store != nullptr;
    }
    int32_t renderModeCode() const override { return m_settings.renderMode; }
    void driverInfo(std::string& out) const override { out = m_settings.driver; }
    bool isContextLost() const override { return m_settings.lost; }
    uint32_t maxBackBufferSize() const override { return m_settings.deviceLimit; }
    uint32_t compressedFormatMask() const override { return 0; }

private:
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

    RecordingSettings m_settings;
    std::vector<std::string>* m_log;
    int32_t m_draws = 0;
    bool m_stateAway = false;
};

} // namespace render::test
