#pragma once
// The sensor words of an input file, which only the application shell
// replays into its stand-in device:
//   <time-ms> accel X Y Z       an explicit accelerometer reading, in g, in
//                               the platform's sign (x and y not both 0)
//   <time-ms> tilt left|right|up|down
//                               the device tilted one step, as an arrow key does
//   <time-ms> shake             one 1.5 g jolt
//   <time-ms> geo LAT LON [ALT] the device moved to a new position
//   <time-ms> geo-auth always|wheninuse|denied|undetermined
//                               the user changed the location permission
//   <time-ms> rotate N          the device turned to orientation N (0 unknown,
//                               1 portrait, 2 upside down, 3 landscape left,
//                               4 landscape right, 5 face up, 6 face down)

#include "player/session/replay/InputScript.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

enum class SensorWord { Accel, Tilt, Shake, Geo, GeoAuth, Rotate };
enum class TiltWord { Left, Right, Up, Down };
// The platform's authorisation statuses.
enum class LocationPermission : int { NotDetermined = 0, Denied = 2, Always = 3, WhenInUse = 4 };

// A position of the device: latitude within ±90, longitude within ±180,
// an optional altitude (m).
struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;
};

struct SensorAction {
    SensorWord word = SensorWord::Shake;
    double x = 0, y = 0, z = 0;   // accel: the reading
    GeoPosition position;         // geo
    TiltWord tilt = TiltWord::Left;
    LocationPermission permission = LocationPermission::NotDetermined;
    int32_t orientation = 0;      // rotate
};

const InputWords& sensorWords();

// The action of a line sensorWords() checked.
SensorAction sensorAction(const InputLine& line);

// LAT LON [ALT] as separate words, or "LAT,LON[,ALT]" (the shell's --geo);
// false for anything else.
bool parseGeoPosition(const std::vector<std::string>& words, GeoPosition& out);
bool parseGeoPosition(const std::string& commaSeparated, GeoPosition& out);

// "always", "wheninuse", "denied", "undetermined" (no answer ever comes);
// false for any other word.
bool parseLocationPermission(const std::string& word, LocationPermission& out);

} // namespace coreplayer
