/*
 * Parses the arguments of the sensor words of an input line into a SensorAction and hands the
 * parser to the replay code as one word family. isSensorWord decides which words belong,
 * parseSensor checks the arguments and fills the action or the error text, and words() binds the
 * two into a single shared object. sensorWords() exposes that object for checking lines, and
 * sensorAction() asks the same object for the action of a line that passed. The position and
 * permission parsers are also exported, so other callers accept the same spellings and ranges.
 */
#include "player/session/replay/SensorInputLines.h"

namespace coreplayer {

namespace {

template <typename Value>
struct Named {
    const char* name;
    Value value;
};

constexpr Named<TiltWord> kTilts[] = {
    { "left", TiltWord::Left }, { "right", TiltWord::Right }, { "up", TiltWord::Up }, { "down", TiltWord::Down },
};

constexpr Named<LocationPermission> kPermissions[] = {
    { "always", LocationPermission::Always },
    { "wheninuse", LocationPermission::WhenInUse },
    { "denied", LocationPermission::Denied },
    { "undetermined", LocationPermission::NotDetermined },
};

// Linear search by exact, case-sensitive match. On a miss 'out' keeps its old value, so callers
// must go by the result.
template <typename Value, size_t N>
bool lookUp(const Named<Value> (&table)[N], const std::string& word, Value& out)
{
    for (const Named<Value>& entry : table) {
        if (word == entry.name) {
            out = entry.value;
            return true;
        }
    }
    return false;
}

// 'out.word' is set before the arguments are checked, so after a false result 'out' may be partly
// filled and only 'error' is meaningful.
bool parseSensor(const InputLine& line, SensorAction& out, std::string& error)
{
    const auto& args = line.args;
    if (line.word == "accel") {
        out.word = SensorWord::Accel;
        // The count is tested first; the short-circuit keeps args[0] to args[2] from being read on
        // a shorter line.
        if (args.size() != 3 || !inputargs::number(args[0], 100, out.x) || !inputargs::number(args[1], 100, out.y)
            || !inputargs::number(args[2], 100, out.z)) {
            error = "accel takes three numbers within ±100 (x y z, in g)";
            return false;
        }
        // z does not count here: "0 0 1" is refused, while "0 0.5 0" passes.
        if (out.x == 0 && out.y == 0) {
            error = "accel: x and y cannot both be 0";
            return false;
        }
        return true;
    }
    if (line.word == "tilt") {
        out.word = SensorWord::Tilt;
        if (args.size() == 1 && lookUp(kTilts, args[0], out.tilt))
            return true;
        error = "tilt takes one of left, right, up, down";
        return false;
    }
    if (line.word == "shake") {
        out.word = SensorWord::Shake;
        if (args.empty())
            return true;
        error = "shake takes no argument";
        return false;
    }
    if (line.word == "geo") {
        out.word = SensorWord::Geo;
        if (parseGeoPosition(args, out.position))
            return true;
        error = "geo takes a latitude within ±90, a longitude within ±180 and an optional altitude";
        return false;
    }
    if (line.word == "rotate") {
        out.word = SensorWord::Rotate;
        int64_t orientation = 0;
        if (args.size() == 1 && inputargs::integer(args[0], 0, 6, orientation)) {
            out.orientation = int32_t(orientation);
            return true;
        }
        error = "rotate takes a device orientation from 0 to 6";
        return false;
    }
    // Reached without testing the word, because geo-auth is the only word of isSensorWord left by
    // now. A word added there also needs its own branch above, or it would be parsed as geo-auth.
    out.word = SensorWord::GeoAuth;
    if (args.size() == 1 && lookUp(kPermissions, args[0], out.permission))
        return true;
    error = "geo-auth takes one of always, wheninuse, denied, undetermined";
    return false;
}

bool isSensorWord(std::string_view word)
{
    return word == "accel" || word == "tilt" || word == "shake" || word == "geo" || word == "geo-auth" || word == "rotate";
}

// Made on first use: the family table of InputScript.cpp takes its address
// during static initialisation.
const ParsedInputWords<SensorAction>& words()
{
    static const ParsedInputWords<SensorAction> family(isSensorWord, parseSensor);
    return family;
}

} // namespace

const InputWords& sensorWords() { return words(); }

SensorAction sensorAction(const InputLine& line) { return words().event(line); }

bool parseLocationPermission(const std::string& word, LocationPermission& out) { return lookUp(kPermissions, word, out); }

// Works on a local position and assigns 'out' only at the end, so a failure leaves 'out'
// unchanged. Two words leave the altitude unset, which differs from an explicit third word "0".
bool parseGeoPosition(const std::vector<std::string>& words, GeoPosition& out)
{
    GeoPosition position;
    double altitude = 0;
    if ((words.size() != 2 && words.size() != 3) || !inputargs::number(words[0], 90, position.latitude)
        || !inputargs::number(words[1], 180, position.longitude) || (words.size() == 3 && !inputargs::number(words[2], 1e6, altitude)))
        return false;
    if (words.size() == 3)
        position.altitude = altitude;
    out = position;
    return true;
}

bool parseGeoPosition(const std::string& commaSeparated, GeoPosition& out)
{
    // Starting with one empty word makes the word count the number of commas plus one: "10,20,5"
    // gives three words, and an empty string gives one, which the count check then refuses. Spaces
    // are kept as part of a word.
    std::vector<std::string> words(1);
    for (char c : commaSeparated) {
        if (c == ',')
            words.emplace_back();
        else
            words.back() += c;
    }
    return parseGeoPosition(words, out);
}

} // namespace coreplayer
