#include "tools/qvxrun/InputLines.h"

#include <charconv>

namespace coreplayer {

namespace {

constexpr int64_t kMaxTimeMs = int64_t(1) << 50;

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

}

bool readInputLines(std::string_view text, std::vector<InputEvent>& out, std::string& error)
{
    int32_t number = 0;
    int64_t lastTime = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        std::vector<std::string_view> w = words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        InputEvent event;
        event.line = number;
        auto [at, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), event.timeMs);
        if (ec != std::errc() || at != w[0].data() + w[0].size() || event.timeMs < 0 || event.timeMs > kMaxTimeMs)
            return fail("bad time: " + std::string(w[0]));
        if (event.timeMs < lastTime)
            return fail("time goes back: " + std::string(w[0]));
        if (w.size() < 2)
            return fail("missing event word");
        if (!isKeyInputWord(w[1]))
            return fail("unknown event: " + std::string(w[1]));
        std::string why;
        if (!parseKeyInput(w[1], std::vector<std::string_view>(w.begin() + 2, w.end()), event.key, why))
            return fail(why);
        lastTime = event.timeMs;
        out.push_back(event);
    }
    return true;
}

} // namespace coreplayer
