/*
 * Resets, compares and converts the values of a paragraph format. The two per-line margin lists
 * are resized together throughout, so lineMarginCount can read the left one alone. Tab stops pass
 * to and from comma-separated text.
 */
#include "text/classic/engine/EParaFormat.h"

#include <algorithm>

namespace coreplayer::text {

void EParaFormat::reset()
{
    align = kLeft;
    leftMargin = rightMargin = indent = leading = blockIndent = 0;
    bullet = false;
    // One zero entry, not an empty list: equals compares the lists whole, so {0} and {0, 0} differ
    // although isEmpty accepts both.
    lineLeftMargins.assign(1, 0);
    lineRightMargins.assign(1, 0);
    tabStops.clear();
}

bool EParaFormat::equals(const EParaFormat& other) const
{
    return lineLeftMargins == other.lineLeftMargins && lineRightMargins == other.lineRightMargins
        && leftMargin == other.leftMargin && rightMargin == other.rightMargin && align == other.align
        && indent == other.indent && blockIndent == other.blockIndent && bullet == other.bullet
        && leading == other.leading && tabStopsEqual(other);
}

bool EParaFormat::isEmpty() const
{
    const bool noLineMargin = std::all_of(lineLeftMargins.begin(), lineLeftMargins.end(), [](uint16_t m) { return m == 0; })
        && std::all_of(lineRightMargins.begin(), lineRightMargins.end(), [](uint16_t m) { return m == 0; });
    return noLineMargin && !leftMargin && !rightMargin && !indent && !blockIndent && !leading && tabStops.empty();
}

void EParaFormat::setLineMarginCount(uint32_t n)
{
    // Discards the old margins, where growLineMargins keeps them.
    lineLeftMargins.assign(n, 0);
    lineRightMargins.assign(n, 0);
}

void EParaFormat::growLineMargins(uint32_t n)
{
    const uint32_t count = lineMarginCount();
    // Every call adds at least 10 entries: from 1 entry, n = 5 adds 14 and makes 15. Testing n >
    // count first keeps the unsigned subtraction from wrapping.
    const uint32_t extra = std::max<uint32_t>(10, n > count ? n - count + 10 : 10);
    lineLeftMargins.resize(size_t(count) + extra, 0);
    lineRightMargins.resize(size_t(count) + extra, 0);
}

void EParaFormat::tabStopsToString(std::string& out) const
{
    // Appends to what 'out' already holds.
    for (size_t i = 0; i < tabStops.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(tabStops[i]);
    }
}

void EParaFormat::parseTabStops(const std::string& text)
{
    tabStops.clear();
    if (text.empty())
        return;
    int64_t stop = 0;
    for (char c : text) {
        if (c == ',') {
            tabStops.push_back(int32_t(stop));
            stop = 0;
        } else if (c >= '0' && c <= '9') {
            // Saturates instead of wrapping on a run of digits.
            stop = std::min<int64_t>(stop * 10 + (c - '0'), INT32_MAX);
        }
    }
    // No comma follows the last field, so it is stored here; "10," therefore gives 10 and 0.
    tabStops.push_back(int32_t(stop));
}

void EParaFormat::setTabStops(const int32_t* stops, int32_t count)
{
    tabStops.clear();
    if (stops && count >= 1)
        tabStops.assign(stops, stops + count);
}

} // namespace coreplayer::text
