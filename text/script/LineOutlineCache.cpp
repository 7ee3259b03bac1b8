/*
 * Serves glyph outlines from a map keyed by face, glyph and matrix, and asks the face's scaler
 * only when the key is not there. A miss decodes into one shared scratch outline, drops old
 * entries until the new one fits, then copies the words into the map and puts the key at the back
 * of the age queue. Map, queue and word total have to change together, since eviction works from
 * the queue and relies on the total.
 */
#include "text/script/LineOutlineCache.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"

namespace coreplayer {

LineOutlineCache::~LineOutlineCache()
{
    forget();
    // forget() leaves the scratch words alone, so they are freed here, on the heap context the
    // scalers are created with.
    if (m_scratch.words)
        fontengine::systemHeapContext()->free(fontengine::systemHeapContext(), m_scratch.words);
}

size_t LineOutlineCache::KeyHash::operator()(const Key& k) const
{
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.face)) * 0x9e3779b97f4a7c15ull;
    for (uint32_t v : {k.glyph, uint32_t(k.a), uint32_t(k.b), uint32_t(k.c), uint32_t(k.d)})
        h = (h ^ v) * 0x100000001b3ull;
    return size_t(h ^ (h >> 29));
}

fontengine::FontScaler* LineOutlineCache::scalerOf(fontengine::FontFace* face)
{
    auto it = m_scalers.find(face);
    if (it != m_scalers.end())
        return it->second;
    fontengine::FontEngineContext* heap = fontengine::systemHeapContext();
    uint32_t error = 0;
    fontengine::FontScaler* scaler =
        fontengine::FontScaler::create(heap, &error, face, heap, uint32_t(fontengine::RenderMode::Gray), 0);
    if (scaler && !error)
        scaler->setOutlineMode(&error, uint32_t(fontengine::OutlineMode::Quadratics));
    if (error && scaler) {
        fontengine::FontScaler::destroy(scaler);
        scaler = nullptr;
    }
    // A null is stored as well, so a face whose scaler failed is not tried again before forget().
    m_scalers.emplace(face, scaler);
    return scaler;
}

bool LineOutlineCache::outline(fontengine::FontFace* face, uint32_t glyph, const fontengine::ScalerMatrix& matrix,
                               Words& out)
{
    out = Words {};
    const Key key {face, glyph, matrix.a, matrix.b, matrix.c, matrix.d};
    if (auto it = m_outlines.find(key); it != m_outlines.end()) {
        out = Words {it->second.data(), uint32_t(it->second.size())};
        return true;
    }
    fontengine::FontScaler* scaler = scalerOf(face);
    if (!scaler)
        return false;
    uint32_t error = 0;
    ++m_decodes;
    if (!scaler->getGlyphOutline(&error, glyph, matrix, m_scratch) || error)
        return false;
    const size_t count = m_scratch.wordCount;
    // An outline larger than the whole bound is handed out, not kept.
    if (count > m_wordBound) {
        // These words point into the scratch outline, which the next decode fills again.
        out = Words {m_scratch.words, m_scratch.wordCount};
        return true;
    }
    makeRoom(count);
    auto [at, added] = m_outlines.emplace(key, std::vector<uint32_t>(m_scratch.words, m_scratch.words + count));
    (void)added;
    m_order.push_back(key);
    m_words += count;
    out = Words {at->second.data(), uint32_t(at->second.size())};
    return true;
}

void LineOutlineCache::makeRoom(size_t words)
{
    // With a bound of 65536, 65000 words kept and 1000 asked for, the oldest go until 64536 or
    // fewer remain.
    while (!m_order.empty() && m_words + words > m_wordBound) {
        auto it = m_outlines.find(m_order.front());
        m_order.pop_front();
        if (it == m_outlines.end())
            continue;
        m_words -= it->second.size();
        m_outlines.erase(it);
    }
}

void LineOutlineCache::forget()
{
    for (auto& entry : m_scalers)
        fontengine::FontScaler::destroy(entry.second);
    m_scalers.clear();
    m_outlines.clear();
    m_order.clear();
    m_words = 0;
}

} // namespace coreplayer
