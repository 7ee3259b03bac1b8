#pragma once
// One paragraph format of a text field: alignment, margins, indents,
// leading, bullet, tab stops (pixels) and the per-line margins that keep
// lines clear of embedded images (twips).

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer::text {

class EParaFormat {
public:
    enum Align : int32_t { kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3 };
    static constexpr int32_t kBulletIndent = 720;

    EParaFormat() { reset(); }

    void reset();
    bool equals(const EParaFormat& other) const;
    // No per-line margin, margins, indents, leading or tab stops (align and
    // bullet are not looked at).
    bool isEmpty() const;
    void setLineMarginCount(uint32_t n);
    void growLineMargins(uint32_t n);
    void tabStopsToString(std::string& out) const;
    // One stop per comma-separated field, each the decimal digits of its
    // field ("10,2x0" gives 10 and 20); "" gives none.
    void parseTabStops(const std::string& text);
    void setTabStops(const int32_t* stops, int32_t count);
    bool tabStopsEqual(const EParaFormat& other) const { return tabStops == other.tabStops; }
    void clearTabStops() { tabStops.clear(); }
    uint32_t lineMarginCount() const { return uint32_t(lineLeftMargins.size()); }

    std::vector<int32_t> tabStops;
    int32_t align = kLeft;
    std::vector<uint16_t> lineLeftMargins;
    std::vector<uint16_t> lineRightMargins;
    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t indent = 0;
    int32_t leading = 0;
    int32_t blockIndent = 0;
    bool bullet = false;
};

} // namespace coreplayer::text
