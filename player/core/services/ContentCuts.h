#pragma once
// What the player cut down of the content it plays: limits it applies in
// place of refusing a movie outright (a placement past the sprite nesting
// cap or inside itself, a stage clamped to its largest side, a JPEG past
// the bitmap limits left out). The record only counts them, per kind, and
// keeps the words of each kind's first cut; the runners print one warning
// line for each kind that happened and count the cuts in their summaries.
// Written on the player's thread (FrameSession::contentCuts).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

enum class ContentCut : uint8_t { Nesting, StageSize, ImageSize };
inline constexpr size_t kContentCutKinds = 3;

class ContentCuts {
public:
    // One more cut of 'kind'; 'detail' is kept when it is the kind's first.
    void note(ContentCut kind, std::string detail);
    uint32_t count(ContentCut kind) const { return m_counts[size_t(kind)]; }
    uint32_t total() const;
    // "<what was cut>: <the first cut's words> (N time[s])" for each kind
    // that happened, in kind order.
    std::vector<std::string> warningLines() const;

private:
    std::array<uint32_t, kContentCutKinds> m_counts {};
    std::array<std::string, kContentCutKinds> m_first;
};

} // namespace coreplayer
