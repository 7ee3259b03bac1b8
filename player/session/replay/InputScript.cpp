/*
 * Reads a whole input script into a list of checked lines, or stops at the first bad one with its
 * number and the reason. readInputScript() splits the text into lines and the lines into fields,
 * reads the time, then lets the first family that knows the word check the arguments. The
 * inputargs helpers are the strict number parsers those families share.
 */
#include "player/session/replay/InputScript.h"

#include "player/session/replay/AppInputLines.h"
#include "player/session/replay/CameraRollInputLines.h"
#include "player/session/replay/SensorInputLines.h"
#include "player/session/replay/FingerInputLines.h"
#include "player/session/replay/ImeInputLines.h"
#include "player/session/replay/KeyInputLines.h"
#include "player/session/replay/WindowInputLines.h"
#include "player/session/replay/PointerWords.h"
#include "player/session/replay/TextInputLines.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace coreplayer {

namespace {

// The word families, tried in order.
const InputWords* const kFamilies[] = { &pointerWords(), &keyWords(), &windowWords(), &imeWords(), &fingerWords(), &appWords(), &sensorWords(), &textInputWords(), &cameraRollWords() };

// A run of one line longer than this is no input script.
constexpr int64_t kMaxTimeMs = int64_t(1) << 40;

// Runs of blanks count as one separator and blanks at either end are ignored, so no field is ever
// empty; callers rely on that when they look at a field's first character.
std::vector<std::string> fields(std::string_view line)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            out.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// Returns false in every case, so that a caller can set the message and leave in one statement.
bool fail(std::string& error, int32_t number, const std::string& why)
{
    error = "line " + std::to_string(number) + ": " + why;
    return false;
}

} // namespace

namespace inputargs {

bool integer(const std::string& text, int64_t low, int64_t high, int64_t& out, int base)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would make
    // a good number fail.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, base);
    // A character left over, as in "12x", refuses the text. 'out' is written only on success.
    if (*end || errno || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool number(const std::string& text, double limit, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The finite test is needed besides the limit: strtod accepts "nan", and a comparison of NaN
    // with the limit is false.
    if (*end || errno || !std::isfinite(value) || std::fabs(value) > limit)
        return false;
    out = value;
    return true;
}

} // namespace inputargs

bool readInputScript(std::string_view text, std::vector<InputLine>& out, std::string& error)
{
    out.clear();
    std::vector<InputLine> lines;
    int64_t lastTime = 0;
    int32_t number = 0;
    // The bound includes text.size(), so an empty text or one that ends in a newline yields a last
    // empty line, which is skipped.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // The number parsers work on C strings and would stop at a NUL, taking "5", NUL, "x" for a
        // plain 5.
        if (raw.find('\0') != std::string_view::npos)
            return fail(error, number, "a NUL byte");
        std::vector<std::string> parts = fields(raw);
        // The test looks at the first field, so an indented '#' starts a comment too.
        if (parts.empty() || parts[0][0] == '#')
            continue;
        InputLine line;
        line.number = number;
        // The digit test refuses what strtoll would let through, such as "+5" or "-0".
        if (!inputargs::integer(parts[0], 0, kMaxTimeMs, line.timeMs) || parts[0][0] < '0' || parts[0][0] > '9')
            return fail(error, number, "bad time '" + parts[0] + "' (whole milliseconds from 0)");
        // Equal times are allowed, so several events can share one millisecond.
        if (line.timeMs < lastTime)
            return fail(error, number, "time " + parts[0] + " is before " + std::to_string(lastTime));
        lastTime = line.timeMs;
        if (parts.size() < 2)
            return fail(error, number, "no event after the time");
        line.word = parts[1];
        line.args.assign(parts.begin() + 2, parts.end());
        const InputWords* family = nullptr;
        for (const InputWords* f : kFamilies) {
            if (f->has(line.word)) {
                family = f;
                break;
            }
        }
        if (!family)
            return fail(error, number, "unknown event '" + line.word + "'");
        std::string why;
        if (!family->check(line, why))
            return fail(error, number, line.word + ": " + why);
        lines.push_back(std::move(line));
    }
    // The caller's list is filled only here; after a failure it stays empty, as cleared at the
    // start.
    out = std::move(lines);
    return true;
}

std::function<bool(std::string_view text, std::string& error)> inputScriptReader(std::vector<InputLine>& lines)
{
    // The reader holds a reference to 'lines', which must outlive it.
    return [&lines](std::string_view text, std::string& error) { return readInputScript(text, lines, error); };
}

} // namespace coreplayer
