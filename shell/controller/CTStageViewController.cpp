/*
 * Turns a request to show a rectangle into a pending transform and animates the stage view, and a
 * video view if set, towards it. A repeating timer drives step(), which shows a mix of the start
 * and end transforms until the time is up. The end of an animation tries the pending transform
 * again, and the chain stops when the view already has it.
 */
#include "shell/controller/CTStageViewController.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

// Mixes each component on its own: 0 to -180 at p = 0.5 gives -90.
ViewTransform mix(const ViewTransform& from, const ViewTransform& to, double p)
{
    auto at = [p](double a, double b) { return a + (b - a) * p; };
    return {at(from.a, to.a), at(from.b, to.b), at(from.c, to.c), at(from.d, to.d), at(from.tx, to.tx), at(from.ty, to.ty)};
}

} // namespace

CTStageViewController::CTStageViewController(platform::RunLoop& loop, AnimatedView& view)
    : m_loop(loop)
    , m_view(view)
{
}

CTStageViewController::~CTStageViewController()
{
    // The timer's callback holds this object's address, so it must not outlive it.
    if (m_timer)
        m_loop.cancelTimer(m_timer);
}

// The cubic curve through (0, 0), (0.42, 0), (0.58, 1) and (1, 1): x(s)
// is solved for s by bisection (x is increasing), then y(s) answered.
double CTStageViewController::easeInOut(double time)
{
    if (time <= 0)
        return 0;
    if (time >= 1)
        return 1;
    auto bezier = [](double s, double p1, double p2) {
        const double r = 1 - s;
        return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1;
    // Sixty halvings narrow the range to 2^-60, finer than the result needs. A time of 0.5 leads
    // to s = 0.5 and a progress of 0.5.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(mid, 0.42, 0.58) < time ? lo : hi) = mid;
    }
    return bezier((lo + hi) / 2, 0, 1);
}

void CTStageViewController::scrollRectIntoView(const ViewRectF& r, const ViewRectF& v)
{
    if (m_stageWebViewScrolled)
        return;
    float offset = 0;
    // A rectangle already inside keeps offset 0, which brings a shifted view back. Otherwise it is
    // centred: y 400, height 20 in a visible height of 300 from 0 gives 400 - 140 = 260, cut to
    // 180 if the view is 480 high.
    if (!(r.y >= v.y && r.y + r.height <= v.y + v.height)) {
        offset = float((r.y - v.y) - (v.height - r.height) / 2);
        offset = std::max(offset, 0.0f);
        const double limit = m_view.boundsHeight() - v.height;
        if (offset > limit)
            offset = float(limit);
    }
    const ViewTransform& current = m_view.transform();
    // Taking away the current shift makes the offset absolute, not added to the last one: with ty
    // -50 and offset 180 the translation is 50 - 180 = -130.
    setPendingTransform(current.translated(0, -current.ty - offset));
    if (!isTextFieldTransforming())
        animateTransform(m_pendingTransform);
}

void CTStageViewController::animateTransform(const ViewTransform& t)
{
    // This test also ends the chain started by transformationDidStop().
    if (m_view.transform() == t)
        return;
    m_transforming = true;
    ++m_animationsStarted;
    // Starts from what is on show, while the target is recorded at once, so a request during the
    // animation reckons from where the view will end.
    m_from = m_view.shownTransform();
    m_videoFrom = m_videoView ? m_videoView->shownTransform() : ViewTransform {};
    m_to = t;
    m_view.m_transform = t;
    if (m_videoView)
        m_videoView->m_transform = t;
    m_startNanos = m_loop.clock().nowNanos();
    m_timer = m_loop.addRepeatingTimer(kAnimationStepMillis, [this] { step(); });
}

void CTStageViewController::step()
{
    // Progress follows the clock, not the number of steps, so late ticks do not lengthen the
    // animation: 125 ms of 250 is a share of 0.5.
    const double elapsed = double(m_loop.clock().nowNanos() - m_startNanos) / 1e6;
    const double share = elapsed / double(kScrollAnimationMillis);
    if (share < 1) {
        const double p = easeInOut(share);
        m_view.show(mix(m_from, m_to, p));
        if (m_videoView)
            m_videoView->show(mix(m_videoFrom, m_to, p));
        return;
    }
    // The timer is cancelled and cleared before transformationDidStop(), which may start another
    // animation and store a new timer in m_timer.
    m_loop.cancelTimer(m_timer);
    m_timer = 0;
    m_view.show(m_to);
    if (m_videoView)
        m_videoView->show(m_to);
    transformationDidStop();
}

void CTStageViewController::transformationDidStop()
{
    m_transforming = false;
    animateTransform(m_pendingTransform);
}

} // namespace shell
