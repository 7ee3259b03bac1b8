#pragma once
// The stand-in device's attitude: what its accelerometer reads, in g, in
// the platform's sign (upright, gravity pulls along -y: (0, -1, 0)).
// Arrow keys and "tilt" lines move a target roll and pitch in 15° steps;
// each sample moves the reading toward the target by at most 4° on each
// axis, which keeps every step of the reading under 0.1 g (the lab counts
// a change of 0.3 g as a shake). A shake key jolts the reading by 1.5 g for
// the samples of the next 200 ms (at least one): long enough for a reader
// served slower than the device samples to see it, as a hand's shake is.
// An explicit reading ("accel x y z") is taken at once. The reading is
// never (0, 0, z): the roll and pitch stay where x and y cannot both be 0,
// and an explicit reading with both 0 is refused.

#include <string>

namespace shell {

enum class TiltDirection { Left, Right, Up, Down };

struct AccelerationReading {
    double x = 0;
    double y = -1;
    double z = 0;
};

class TiltState {
public:
    static constexpr double kKeyStepDegrees = 15;
    static constexpr double kSampleStepDegrees = 4;
    static constexpr double kMaxRollDegrees = 180;
    static constexpr double kMaxPitchDegrees = 60;
    static constexpr double kShakeG = 1.5;
    static constexpr double kShakeMs = 200;

    void tilt(TiltDirection direction);
    // False (and nothing changes) for a reading whose x and y are both 0 or
    // that is not finite.
    bool setReading(double x, double y, double z, std::string& error);
    void shake() { m_shakeLeftMs = kShakeMs; }

    // The next sample, 'intervalMs' after the one before: the reading after
    // one step toward the target, jolted while a shake lasts.
    AccelerationReading nextSample(double intervalMs);

    double roll() const { return m_roll; }
    double pitch() const { return m_pitch; }

private:
    AccelerationReading readingOf(double roll, double pitch) const;

    double m_roll = 0;          // degrees, positive to the right
    double m_pitch = 0;         // degrees, positive with the top toward the user
    double m_targetRoll = 0;
    double m_targetPitch = 0;
    bool m_explicit = false;    // an explicit reading stands until the next tilt
    AccelerationReading m_reading;
    double m_shakeLeftMs = 0;   // of the shake under way
};

} // namespace shell
