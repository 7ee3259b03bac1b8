#pragma once
// Moves the stage's view when native text input needs room: a request to
// show a rectangle (the edited text) inside the visible area (above the
// soft keyboard) becomes a vertical translation of the view, animated over
// 0.25 s with an ease in and out on the run loop's clock. A video view
// attached to the stage moves with it, in the same animation. A request
// that arrives during an animation waits for it to end, so a chain of
// requests ends at the last one. While a web view has scrolled the stage,
// requests change nothing.
//
// Each view keeps the transform it was last given (what a later request
// reads) and the one shown now, which the animation moves towards it.

#include "shell/controller/ViewTransform.h"

#include "platform/runloop/RunLoop.h"

#include <cstdint>
#include <functional>

namespace shell {

class AnimatedView {
public:
    explicit AnimatedView(double boundsHeight = 0) : m_boundsHeight(boundsHeight) { }
    const ViewTransform& transform() const { return m_transform; }
    const ViewTransform& shownTransform() const { return m_shown; }
    double boundsHeight() const { return m_boundsHeight; }
    void setBoundsHeight(double height) { m_boundsHeight = height; }
    // At once, with no animation.
    void setTransform(const ViewTransform& t)
    {
        m_transform = t;
        show(t);
    }
    // Told each shown transform (the window redraws the stage at it).
    void onShown(std::function<void(const ViewTransform&)> observer) { m_observer = std::move(observer); }

private:
    friend class CTStageViewController;
    void show(const ViewTransform& t)
    {
        m_shown = t;
        if (m_observer)
            m_observer(t);
    }

    ViewTransform m_transform;
    ViewTransform m_shown;
    double m_boundsHeight;
    std::function<void(const ViewTransform&)> m_observer;
};

class CTStageViewController {
public:
    static constexpr uint64_t kScrollAnimationMillis = 250;
    // The animation's steps, about one a display frame.
    static constexpr uint64_t kAnimationStepMillis = 16;

    CTStageViewController(platform::RunLoop& loop, AnimatedView& view);
    ~CTStageViewController();
    CTStageViewController(const CTStageViewController&) = delete;
    CTStageViewController& operator=(const CTStageViewController&) = delete;

    // Both rectangles in the view's coordinates; only the vertical extent counts.
    void scrollRectIntoView(const ViewRectF& rect, const ViewRectF& visible);

    bool isTextFieldTransforming() const { return m_transforming; }
    const ViewTransform& pendingTransform() const { return m_pendingTransform; }
    void setPendingTransform(const ViewTransform& t) { m_pendingTransform = t; }
    bool stageWebViewScrolled() const { return m_stageWebViewScrolled; }
    void setStageWebViewScrolled(bool on) { m_stageWebViewScrolled = on; }
    AnimatedView* videoView() const { return m_videoView; }
    void setVideoView(AnimatedView* view) { m_videoView = view; }
    // How many animations have started.
    uint32_t animationsStarted() const { return m_animationsStarted; }

    // The ease in and out of view animations: the progress of the
    // animation at the share 'time' (0 to 1) of its duration.
    static double easeInOut(double time);

private:
    void animateTransform(const ViewTransform& t);
    void step();
    void transformationDidStop();

    platform::RunLoop& m_loop;
    AnimatedView& m_view;
    AnimatedView* m_videoView = nullptr;
    bool m_transforming = false;
    bool m_stageWebViewScrolled = false;
    ViewTransform m_pendingTransform;
    // The running animation.
    platform::RunLoop::TimerId m_timer = 0;
    uint64_t m_startNanos = 0;
    ViewTransform m_from;
    ViewTransform m_videoFrom;
    ViewTransform m_to;
    uint32_t m_animationsStarted = 0;
};

} // namespace shell
