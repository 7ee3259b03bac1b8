/*
 * Keeps a roll and a pitch that chase target angles and turns them into a gravity vector for each
 * sample. tilt() moves only the targets, and nextSample() does the stepping. setReading() puts a
 * fixed vector in place of the angles until the next tilt() resumes from it.
 */
#include "shell/sensors/TiltState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace shell {

namespace {

constexpr double kRadians = std::numbers::pi / 180;

double stepToward(double from, double to, double limit)
{
    // Going from 0 to 15 with a limit of 4 gives 4, 8, 12 and then exactly 15, without overshoot.
    return from + std::clamp(to - from, -limit, limit);
}

} // namespace

AccelerationReading TiltState::readingOf(double roll, double pitch) const
{
    // Upright the reading is (0, -1, 0); rolling right turns gravity toward
    // -x, pitching the top toward the user toward +z.
    const double r = roll * kRadians;
    const double p = pitch * kRadians;
    // The vector has length 1; a roll of 90 without pitch gives x = -1. With the pitch held within
    // 60 degrees, cos(p) is at least 0.5, so x and y cannot vanish together.
    return {-std::sin(r) * std::cos(p), -std::cos(r) * std::cos(p), std::sin(p)};
}

void TiltState::tilt(TiltDirection direction)
{
    if (m_explicit) {
        // Go on from the explicit reading's attitude.
        const double flat = std::hypot(m_reading.x, m_reading.y);
        // The inverse of readingOf(): x = -1 with y and z at 0 gives a roll of 90. Setting the
        // target along with the current angle prevents a swing back to the old target.
        m_roll = m_targetRoll = std::atan2(-m_reading.x, -m_reading.y) / kRadians;
        m_pitch = m_targetPitch = std::clamp(std::atan2(m_reading.z, flat) / kRadians, -kMaxPitchDegrees, kMaxPitchDegrees);
        m_explicit = false;
    }
    switch (direction) {
    case TiltDirection::Left:
        m_targetRoll = std::max(m_targetRoll - kKeyStepDegrees, -kMaxRollDegrees);
        break;
    case TiltDirection::Right:
        m_targetRoll = std::min(m_targetRoll + kKeyStepDegrees, kMaxRollDegrees);
        break;
    case TiltDirection::Up:
        m_targetPitch = std::max(m_targetPitch - kKeyStepDegrees, -kMaxPitchDegrees);
        break;
    case TiltDirection::Down:
        m_targetPitch = std::min(m_targetPitch + kKeyStepDegrees, kMaxPitchDegrees);
        break;
    }
}

bool TiltState::setReading(double x, double y, double z, std::string& error)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        error = "the reading must be finite";
        return false;
    }
    if (x == 0 && y == 0) {
        error = "x and y cannot both be 0 (no direction for gravity)";
        return false;
    }
    m_reading = {x, y, z};
    m_explicit = true;
    return true;
}

AccelerationReading TiltState::nextSample(double intervalMs)
{
    if (!m_explicit) {
        m_roll = stepToward(m_roll, m_targetRoll, kSampleStepDegrees);
        m_pitch = stepToward(m_pitch, m_targetPitch, kSampleStepDegrees);
        m_reading = readingOf(m_roll, m_pitch);
    }
    AccelerationReading sample = m_reading;
    // The jolt goes into the copy only, so the attitude is untouched. At an interval of 100 ms it
    // lasts two samples, at 500 ms one.
    if (m_shakeLeftMs > 0) {
        m_shakeLeftMs -= intervalMs;
        sample.x += kShakeG;
    }
    return sample;
}

} // namespace shell
