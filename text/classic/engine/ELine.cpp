/*
 * Edits the character array of one line and reports each change in length to the owner, if there
 * is one. An overwrite is first measured by planOverwrite, which overwriteGrowth shares, so a
 * caller can learn the growth before insertChars makes it. Once they have changed the line,
 * insertChars and deleteChars mark its metrics stale. The destructor reports the remaining
 * characters as removed.
 */
#include "text/classic/engine/ELine.h"

#include "text/classic/engine/RichEdit.h"

#include <algorithm>

namespace coreplayer::text {

ELine::~ELine()
{
    if (m_owner)
        m_owner->adjustLength(-count());
}

void ELine::invalidateMetrics()
{
    metricsValid = false;
    runCache.reset();
}

void ELine::ensureCapacity(int32_t needed)
{
    if (needed > capacity())
        m_chars.reserve(size_t(needed) + kSlack);
}

ELine::OverwritePlan ELine::planOverwrite(int32_t pos, const EChar* src, int32_t n) const
{
    int32_t pairsInSource = 0;
    for (int32_t i = 0; i + 1 < n; ++i)
        if (isHighSurrogate(src[i].code) && isLowSurrogate(src[i + 1].code)) {
            ++pairsInSource;
            ++i;
        }
    // Walk over as many existing characters as the source holds, a pair
    // counting as one.
    int32_t walked = 0, pairsWalked = 0, at = pos;
    const int32_t characters = n - pairsInSource;
    while (walked < characters && at < count()) {
        if (at + 1 < count() && isHighSurrogate(m_chars[size_t(at)].code) && isLowSurrogate(m_chars[size_t(at + 1)].code)) {
            ++pairsWalked;
            at += 2;
        } else {
            ++at;
        }
        ++walked;
    }
    // A pair written over a single unit gives delta 1, so "abc" overwritten at 0 grows to 4; a
    // single unit over a pair gives -1. The floor of pos + n covers source that runs past the end
    // of the line.
    const int32_t delta = pairsInSource - pairsWalked;
    return { std::max(count() + delta, pos + n), delta, at };
}

int32_t ELine::overwriteGrowth(int32_t pos, const EChar* src, int32_t n) const
{
    pos = std::clamp(pos, 0, count());
    if (n <= 0)
        return 0;
    if (pos == count() || isParagraphBreak(m_chars[size_t(pos)].code))
        return n;
    return planOverwrite(pos, src, n).newCount - count();
}

void ELine::insertChars(int32_t pos, const EChar* src, int32_t n, bool overwrite)
{
    if (n <= 0)
        return;
    pos = std::clamp(pos, 0, count());
    const int32_t oldCount = count();
    // At the end or on a paragraph break, overwriting inserts instead, so the break stays last.
    const bool plain = !overwrite || pos == oldCount || isParagraphBreak(m_chars[size_t(pos)].code);
    if (plain) {
        ensureCapacity(oldCount + n);
        m_chars.insert(m_chars.begin() + pos, src, src + n);
    } else {
        const OverwritePlan plan = planOverwrite(pos, src, n);
        ensureCapacity(plan.newCount);
        // The end is capped for source that outlasts the line: three single units over two pairs
        // give delta -2, yet only unit 3 is there to erase.
        if (plan.delta < 0 && plan.newCount < oldCount)
            m_chars.erase(m_chars.begin() + pos + n, m_chars.begin() + std::min(oldCount, pos + n - plan.delta));
        else if (plan.delta > 0 && plan.walkEnd < oldCount)
            m_chars.insert(m_chars.begin() + plan.walkEnd, size_t(plan.delta), EChar {});
        if (int32_t(m_chars.size()) < pos + n)
            m_chars.resize(size_t(pos + n));
        std::copy(src, src + n, m_chars.begin() + pos);
    }
    if (m_owner)
        m_owner->adjustLength(count() - oldCount);
    invalidateMetrics();
}

void ELine::deleteChars(int32_t pos, int32_t n)
{
    if (pos < 0 || n < 1 || pos >= count())
        return;
    n = std::min(n, count() - pos);
    const int32_t oldCount = count();
    m_chars.erase(m_chars.begin() + pos, m_chars.begin() + pos + n);
    // Give memory back when the line shrank to well below its slack.
    if (count() + kSlack < (oldCount >> 1)) {
        std::vector<EChar> shrunk;
        shrunk.reserve(size_t(count()) + kSlack);
        shrunk.assign(m_chars.begin(), m_chars.end());
        m_chars.swap(shrunk);
    }
    if (m_owner)
        m_owner->adjustLength(-n);
    invalidateMetrics();
}

} // namespace coreplayer::text
