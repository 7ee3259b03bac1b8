/*
 * Builds telemetry settings from configuration text. Files are tried in order; the text of the one
 * that opens is decoded, scanned line by line and matched against kKeys, and each match ends in
 * applySetting. Companion lines are split at '=' and reach applySetting directly, filling one
 * process-wide instance that load copies when neither file can be read.
 */
#include "services/telemetry/connection/TelemetryConfig.h"

#include "player/core/config/ConfigScanner.h"

#include <array>
#include <fstream>
#include <iterator>
#include <memory>

namespace services::telemetry {

namespace {

// In the order a file's entries are matched against them.
constexpr std::array<std::string_view, 9> kKeys = {"TelemetryAddress", "TelemetryPassword", "SamplerEnabled",
    "Stage3DCapture", "DisplayObjectCapture", "CPUCapture", "ScriptObjectAllocationTraces", "AllGCAllocationTraces",
    "GCAllocationTracesThreshold"};

bool startsWithIgnoringCase(const char* text, const char* end, std::string_view key)
{
    // The callers' end is that of the whole text, not of the line, so this test is what keeps the
    // comparison inside the buffer near the last line.
    if (size_t(end - text) < key.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        char k = key[i];
        if (k >= 'A' && k <= 'Z')
            k = char(k - 'A' + 'a');
        if (c != k)
            return false;
    }
    return true;
}

bool isOn(std::string_view value)
{
    return value == "1" || value == "true" || value == "yes" || value == "on";
}

// Leading decimal digits after an optional '-'; 0 without digits.
int32_t leadingInteger(std::string_view value)
{
    size_t at = 0;
    const bool negative = !value.empty() && value[0] == '-';
    if (negative)
        ++at;
    int64_t n = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        n = n * 10 + (value[at] - '0');
        // Once past the limit, n is pinned at 2147483648, so further digits cannot overflow it.
        // "99999999999" thus gives 2147483647, and with a leading '-' the pinned value becomes
        // exactly INT32_MIN.
        if (n > INT32_MAX)
            n = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        n = -n;
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
}

std::unique_ptr<TelemetryConfig>& companionSlot()
{
    static std::unique_ptr<TelemetryConfig> companion;
    return companion;
}

} // namespace

void TelemetryConfig::applySetting(std::string_view key, std::string_view value)
{
    if (key == "TelemetryAddress") {
        const size_t colon = value.find(':');
        // A refused address leaves the earlier host and port untouched. "box:80" sets both, while
        // "box:" and "box:0" yield port 0 and change nothing.
        if (value.empty() || colon == 0)
            return;
        // Without a colon just the host changes; the port stays at the default or at what an
        // earlier entry set.
        if (colon == std::string_view::npos) {
            host = std::string(value);
            return;
        }
        if (value.find(':', colon + 1) != std::string_view::npos)
            return;
        const int32_t givenPort = leadingInteger(value.substr(colon + 1));
        if (givenPort < 1 || givenPort > 65535)
            return;
        host = std::string(value.substr(0, colon));
        port = givenPort;
    } else if (key == "TelemetryPassword") {
        password = std::string(value);
    } else if (key == "SamplerEnabled") {
        // Any other value, "On" included, turns the setting off rather than leaving it alone.
        samplerEnabled = isOn(value) || value == "standby";
    } else if (key == "Stage3DCapture") {
        stage3DCapture = isOn(value) || value == "standby";
    } else if (key == "DisplayObjectCapture") {
        displayObjectCapture = isOn(value);
    } else if (key == "CPUCapture") {
        cpuCapture = isOn(value);
    } else if (key == "ScriptObjectAllocationTraces") {
        scriptObjectAllocationTraces = isOn(value);
    } else if (key == "AllGCAllocationTraces") {
        allGCAllocationTraces = isOn(value);
    } else if (key == "GCAllocationTracesThreshold") {
        gcAllocationTracesThreshold = leadingInteger(value);
    }
}

void TelemetryConfig::applyText(std::string_view text)
{
    const char* end = text.data() + text.size();
    coreplayer::scanConfigLines(text.data(), text.size(), [&](const char* line) {
        // No key is a prefix of another, so at most one can match a line and the order does not
        // affect the result.
        for (std::string_view key : kKeys) {
            if (startsWithIgnoringCase(line, end, key)) {
                applySetting(key, coreplayer::parseConfigString({line + key.size(), end}));
                return;
            }
        }
    });
}

bool TelemetryConfig::loadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Both failure exits come before the reset to defaults, so an unreadable file leaves the
    // current settings as they were.
    if (file.bad())
        return false;
    *this = TelemetryConfig();
    applyText(coreplayer::decodeConfigText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return true;
}

void TelemetryConfig::load(const std::string& bundleDirectory)
{
    // Being readable is enough to end the search: an empty ".telemetry.cfg" hides "telemetry.cfg"
    // and the companion settings alike, and leaves telemetry off.
    for (const char* name : kFileNames) {
        if (loadFile(bundleDirectory + "/" + name))
            return;
    }
    if (const TelemetryConfig* companion = existingCompanionConfig())
        *this = *companion;
}

TelemetryConfig& TelemetryConfig::companionConfig()
{
    std::unique_ptr<TelemetryConfig>& slot = companionSlot();
    if (!slot)
        slot = std::make_unique<TelemetryConfig>();
    return *slot;
}

const TelemetryConfig* TelemetryConfig::existingCompanionConfig()
{
    return companionSlot().get();
}

// Pointers and references obtained earlier from the companion accessors dangle after this; copies
// made by load do not. The next companionConfig call starts again from the defaults.
void TelemetryConfig::freeCompanionConfig()
{
    companionSlot().reset();
}

void TelemetryConfig::applyCompanionSettings(std::string_view lines)
{
    TelemetryConfig& companion = companionConfig();
    while (!lines.empty()) {
        const size_t newline = lines.find('\n');
        std::string_view line = lines.substr(0, newline);
        lines = newline == std::string_view::npos ? std::string_view() : lines.substr(newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The split is at the first '=', so a password may contain more of them. Nothing is
        // trimmed: "CPUCapture =1" gives a key with a trailing space, which applySetting ignores.
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            companion.applySetting(line.substr(0, equals), line.substr(equals + 1));
    }
}

} // namespace services::telemetry
