/*
 * Parses a whole YUV4MPEG2 file held in memory into its size, its frame rate and the byte offset
 * of each frame's planes, without copying pixels. parseY4m reads the stream header first, because
 * the step from one FRAME line to the next depends on the width and height found there. The first
 * failure fills the error text and ends the parse with no video.
 */
#include "tools/streamprobe/Y4mReader.h"

#include <charconv>

namespace streamprobe {

namespace {

constexpr std::string_view kMagic = "YUV4MPEG2";
constexpr std::string_view kFrame = "FRAME";
constexpr size_t kLongestHeaderLine = 4096;

// The whole text must be a number: from_chars stops at the first character it cannot use, so "25x"
// fails the end check, and a value too large for an int fails the status check.
bool parseInt(std::string_view text, int& out)
{
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), out);
    return status == std::errc() && end == text.data() + text.size();
}

// The line starting at 'at' (without its newline), or nothing when no
// newline ends it within the longest header line.
std::optional<std::string_view> lineAt(std::string_view bytes, size_t at)
{
    const size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos || end - at > kLongestHeaderLine)
        return std::nullopt;
    return bytes.substr(at, end - at);
}

bool parseHeader(std::string_view line, Y4mVideo& video, std::string& error)
{
    if (line.substr(0, kMagic.size()) != kMagic || (line.size() > kMagic.size() && line[kMagic.size()] != ' ')) {
        error = "not a YUV4MPEG2 file";
        return false;
    }
    line.remove_prefix(kMagic.size());
    while (!line.empty()) {
        if (line[0] == ' ') {
            line.remove_prefix(1);
            continue;
        }
        // find gives npos for the last token, which min turns into the rest of the line. Leading
        // spaces are already gone, so the token has at least one character and token[0] exists.
        const size_t end = std::min(line.find(' '), line.size());
        const std::string_view token = line.substr(0, end);
        line.remove_prefix(end);
        const std::string_view value = token.substr(1);
        switch (token[0]) {
        case 'W':
        case 'H': {
            int n = 0;
            // These bounds keep frameBytes() at 402653184 or less, which fits even a 32-bit
            // size_t.
            if (!parseInt(value, n) || n < 1 || n > Y4mVideo::kLargestSide) {
                error = "the " + std::string(token[0] == 'W' ? "width" : "height") + " '" + std::string(value) + "' is not 1.." +
                        std::to_string(Y4mVideo::kLargestSide);
                return false;
            }
            (token[0] == 'W' ? video.width : video.height) = n;
            break;
        }
        case 'F': {
            const size_t colon = value.find(':');
            int num = 0, den = 0;
            if (colon == std::string_view::npos || !parseInt(value.substr(0, colon), num) || !parseInt(value.substr(colon + 1), den) || num <= 0 ||
                den <= 0) {
                error = "the frame rate '" + std::string(value) + "' is not a positive fraction";
                return false;
            }
            video.rateNumerator = num;
            video.rateDenominator = den;
            break;
        }
        case 'C':
            // Only the first three characters count, so "420jpeg" passes too. A header without a C
            // token is taken as 4:2:0.
            if (value.substr(0, 3) != "420") {
                error = "the chroma layout '" + std::string(value) + "' is not 4:2:0";
                return false;
            }
            break;
        default:   // interlacing, aspect and extensions say nothing the planes need
            break;
        }
    }
    if (video.width == 0 || video.height == 0) {
        error = "the header gives no width or height";
        return false;
    }
    return true;
}

}

std::optional<Y4mVideo> parseY4m(std::string_view bytes, std::string& error)
{
    Y4mVideo video;
    const std::optional<std::string_view> header = lineAt(bytes, 0);
    if (!header) {
        error = bytes.substr(0, kMagic.size()) == kMagic ? "the stream header has no end" : "not a YUV4MPEG2 file";
        return std::nullopt;
    }
    if (!parseHeader(*header, video, error))
        return std::nullopt;
    size_t at = header->size() + 1;
    while (at < bytes.size()) {
        const std::optional<std::string_view> line = lineAt(bytes, at);
        if (!line || line->substr(0, kFrame.size()) != kFrame || (line->size() > kFrame.size() && (*line)[kFrame.size()] != ' ')) {
            error = "frame " + std::to_string(video.frameOffsets.size()) + " has no FRAME line at byte " + std::to_string(at);
            return std::nullopt;
        }
        at += line->size() + 1;
        // 'at' lies just past a newline that was found, so it is at most bytes.size() and the
        // subtraction cannot wrap. A 3x3 picture needs 9 + 2 * 4 = 17 bytes here.
        if (bytes.size() - at < video.frameBytes()) {
            error = "frame " + std::to_string(video.frameOffsets.size()) + " is cut short: " + std::to_string(bytes.size() - at) + " of " +
                    std::to_string(video.frameBytes()) + " bytes";
            return std::nullopt;
        }
        video.frameOffsets.push_back(at);
        at += video.frameBytes();
    }
    return video;
}

}
