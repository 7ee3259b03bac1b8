#pragma once
// The Stage's platform support: the members of Stage whose answers depend
// on where the content runs. StageSupportCommon holds what every variant
// shares (display state, full-screen size and permission); the device
// variant asks the view for orientation, the worker variant answers that a
// worker has none, refuses full screen and changes nothing.
//
// set displayState answers the error to raise (0 when the switch was asked
// for); the Stage native raises it, after its own access and null checks.

#include "player/display/stagesupport/StageSupportView.h"
#include "player/vm/messages/PlayerErrorIds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

class StageSupport {
public:
    // Display state numbers: "normal", "fullScreen", "fullScreenInteractive".
    enum class DisplayState : int32_t { Normal = 0, FullScreen = 1, FullScreenInteractive = 2 };

    virtual ~StageSupport() = default;

    virtual bool supportsOrientationChange() const = 0;
    virtual DisplayState displayState() const = 0;
    virtual int32_t setDisplayState(DisplayState state) = 0;
    virtual int32_t fullScreenWidth() const = 0;
    virtual int32_t fullScreenHeight() const = 0;
    virtual void setOrientation(const std::string& orientation) = 0;
    virtual void setAspectRatio(const std::string& aspectRatio) = 0;
    virtual std::string deviceOrientation() const = 0;
    virtual bool autoOrients() const = 0;
    virtual void setAutoOrients(bool on) = 0;
    // Absent where there is none (a worker).
    virtual std::optional<std::vector<std::string>> supportedOrientations() const = 0;
    virtual bool wmodeGPU() const = 0;
    virtual bool allowsFullScreen() const = 0;
    // Stage3Ds the Stage offers: one on the device, none in a worker.
    virtual int32_t stage3DCount() const = 0;
};

class StageSupportCommon : public StageSupport {
public:
    // 'view' and 'displayScale' (the Stage's display scale) outlive the support object.
    StageSupportCommon(StageSupportView& view, const float& displayScale) : m_view(view), m_displayScale(displayScale) { }

    DisplayState displayState() const override;
    int32_t setDisplayState(DisplayState state) override;
    int32_t fullScreenWidth() const override { return fullScreenSize(true); }
    int32_t fullScreenHeight() const override { return fullScreenSize(false); }
    bool wmodeGPU() const override { return m_view.renderMode() == 2; }
    bool allowsFullScreen() const override;

protected:
    StageSupportView& m_view;

private:
    int32_t fullScreenSize(bool width) const;
    const float& m_displayScale;
};

class DeviceStageSupport final : public StageSupportCommon {
public:
    using StageSupportCommon::StageSupportCommon;

    bool supportsOrientationChange() const override { return true; }
    int32_t stage3DCount() const override { return 1; }
    void setOrientation(const std::string& orientation) override { m_view.setOrientation(orientation); }
    void setAspectRatio(const std::string& aspectRatio) override { m_view.setAspectRatio(aspectRatio); }
    std::string deviceOrientation() const override { return m_view.deviceOrientation(); }
    bool autoOrients() const override { return m_view.autoOrients(); }
    void setAutoOrients(bool on) override { m_view.setAutoOrients(on); }
    std::optional<std::vector<std::string>> supportedOrientations() const override { return m_view.supportedOrientations(); }
};

class WorkerStageSupport final : public StageSupportCommon {
public:
    // 'windowOpen' answers whether the Stage has a native window that is not closed.
    WorkerStageSupport(StageSupportView& view, const float& displayScale, bool (*windowOpen)(const void*), const void* stage)
        : StageSupportCommon(view, displayScale), m_windowOpen(windowOpen), m_stage(stage)
    {
    }

    bool supportsOrientationChange() const override { return false; }
    int32_t stage3DCount() const override { return 0; }
    int32_t setDisplayState(DisplayState state) override;
    void setOrientation(const std::string&) override { }
    void setAspectRatio(const std::string&) override { }
    std::string deviceOrientation() const override { return "default"; }
    bool autoOrients() const override { return false; }
    void setAutoOrients(bool) override { }
    std::optional<std::vector<std::string>> supportedOrientations() const override { return std::nullopt; }
    bool wmodeGPU() const override { return false; }
    bool allowsFullScreen() const override { return false; }

private:
    bool (*m_windowOpen)(const void*);
    const void* m_stage;
};

} // namespace coreplayer
