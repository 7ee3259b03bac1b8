// What a redrawn list changed against the drawing last shown: the commands
// are compared one by one, and only segments whose points moved count.
// Outside the box of the old and new forms of those segments every point
// is wound as often as before, so a fill that is the same command for
// command covers it as before.

#include "player/display/drawinglist/DrawingList.h"

#include <algorithm>
#include <cstring>

namespace coreplayer {

using namespace drawing;

namespace {

bool sameMatrix(const render::MATRIX& a, const render::MATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameGradient(const render::GradientRecord& a, const render::GradientRecord& b)
{
    return a.count == b.count && std::equal(a.ratios, a.ratios + a.count, b.ratios)
        && std::equal(a.colors, a.colors + a.count, b.colors);
}

bool isSegment(uint8_t kind) { return kind == kLine || kind == kCurve || kind == kCubic; }

// The points of a move, line, curve or cubic: (x, y) pairs after the header.
int32_t pointCount(const Command& c) { return (c.length() - 1) / 2; }
render::SPOINT pointOf(const Command& c, int32_t i) { return { c.coordinate(4 + 8 * i), c.coordinate(8 + 8 * i) }; }
render::SPOINT endOf(const Command& c) { return pointOf(c, pointCount(c) - 1); }

} // namespace

void DrawingList::keepShown(const render::MATRIX& matrix)
{
    m_redrawnOnly = false;
    Shown& shown = m_shown;
    shown.valid = false;
    if (m_used > kMaxShownWords || m_pathBuffer)
        return;
    shown.records.clear();
    for (const Record& r : m_records) {
        if (const auto* m = std::get_if<render::MATRIX>(&r))
            shown.records.emplace_back(*m);
        else if (const auto* g = std::get_if<render::GradientRecord>(&r))
            shown.records.emplace_back(*g);
        else if (std::holds_alternative<std::monostate>(r))
            shown.records.emplace_back(std::monostate {});
        else
            return;
    }
    shown.words.assign(m_words.get(), m_words.get() + m_used);
    shown.matrix = matrix;
    shown.valid = true;
}

std::optional<DrawingList::Change> DrawingList::changeSinceShown(const render::MATRIX& matrix) const
{
    const Shown& shown = m_shown;
    if (!m_redrawnOnly || !shown.valid || m_pathBuffer || !sameMatrix(matrix, shown.matrix))
        return std::nullopt;
    // Records compare by value: a redrawn list makes them again, in order.
    if (shown.records.size() != m_records.size())
        return std::nullopt;
    for (size_t i = 0; i < m_records.size(); ++i) {
        const ShownRecord& was = shown.records[i];
        const Record& now = m_records[i];
        if (const auto* m = std::get_if<render::MATRIX>(&was)) {
            const auto* n = std::get_if<render::MATRIX>(&now);
            if (!n || !sameMatrix(*m, *n))
                return std::nullopt;
        } else if (const auto* g = std::get_if<render::GradientRecord>(&was)) {
            const auto* n = std::get_if<render::GradientRecord>(&now);
            if (!n || !sameGradient(*g, *n))
                return std::nullopt;
        } else if (!std::holds_alternative<std::monostate>(now)) {
            return std::nullopt;
        }
    }
    Change change;
    render::SRECT box = render::SRECT::empty();
    auto add = [&box](render::SPOINT p) { render::SRECT::unionPoint(box, p); };
    int32_t widest = 0;
    render::SPOINT penWas {}, penNow {}, startWas {}, startNow {};
    // The segment back to the start that an open subpath's fill implies.
    auto closeSubpath = [&] {
        if (penWas.x != penNow.x || penWas.y != penNow.y || startWas.x != startNow.x || startWas.y != startNow.y) {
            add(penWas);
            add(penNow);
            add(startWas);
            add(startNow);
        }
    };
    uint32_t offsetWas = 0, offsetNow = 0;
    Command was, now;
    for (;;) {
        const bool moreWas = offsetWas < shown.words.size();
        if (moreWas != (offsetNow < m_used))
            return std::nullopt;
        if (!moreWas)
            break;
        was = Command();
        const uint32_t length = uint8_t(shown.words[offsetWas] >> 8);
        if (length < 1 || length > kMaxWords || offsetWas + length > shown.words.size())
            return std::nullopt;
        std::copy(shown.words.begin() + offsetWas, shown.words.begin() + offsetWas + length, was.w);
        offsetWas += length;
        if (!read(offsetNow, now) || now.length() != length || now.w[0] != was.w[0])
            return std::nullopt;
        const uint8_t kind = now.kind();
        if (kind == kMove || isSegment(kind)) {
            if (kind == kMove) {
                closeSubpath();
            } else if (!std::equal(was.w + 1, was.w + length, now.w + 1) || penWas.x != penNow.x || penWas.y != penNow.y) {
                add(penWas);
                add(penNow);
                for (int32_t i = 0; i < pointCount(now); ++i) {
                    add(pointOf(was, i));
                    add(pointOf(now, i));
                }
            }
            penWas = endOf(was);
            penNow = endOf(now);
            if (kind == kMove) {
                startWas = penWas;
                startNow = penNow;
            }
            continue;
        }
        // Every other command is the same word for word.
        if (!std::equal(was.w + 1, was.w + length, now.w + 1))
            return std::nullopt;
        if (kind == kPath || kind == kTriangles || kind == kBitmapFill || kind == kShaderFill)
            return std::nullopt;
        if (isFill(kind) || kind == kEndFill)
            closeSubpath();
        if (kind == kGradientFill || (isFill(kind) && now.byte(Offset::kLineFill)))
            change.wholeRows = true;
        if (kind == kLineStyle && !now.byte(Offset::kNoLine)) {
            // Strokes drawn at their own width under any scale keep the whole box.
            if ((now.half(Offset::kStyleFlags) & Style::kScaleMask) != Style::kScaleNormal)
                return std::nullopt;
            const int32_t miter = std::max<int32_t>(now.half(Offset::kMiter), kMinMiter);
            widest = std::max(widest, int32_t((int64_t(now.half(Offset::kWidth)) * miter) >> 8));
        }
    }
    closeSubpath();
    render::SRECT::inflate(box, widest + 20);
    change.area = box;
    return change;
}

} // namespace coreplayer
