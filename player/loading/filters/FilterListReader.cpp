#include "player/loading/filters/FilterListReader.h"

#include "player/loading/filters/FilterRecords.h"
#include "player/loading/parser/StreamParser.h"
#include "render/bitmaps/filters/FilterEffect.h"
#include "render/bitmaps/filters/FilterEffectList.h"

#include <algorithm>

namespace coreplayer {

namespace {

// Each filter: its id byte and record; 0 when the list stops.
int32_t readFilters(render::FilterEffectList& list, StreamParser& p)
{
    if (p.position() >= p.end()) {
        p.setUnderrun();
        return p.position();
    }
    int32_t count = p.getByte();
    for (int32_t i = 0; i < count; ++i) {
        if (p.position() >= p.end())
            return 0;
        int32_t id = p.getByte();
        if (p.underrun())
            return 0;
        if (std::unique_ptr<render::FilterEffect> effect = readFilterRecord(p, id))
            list.append(std::move(effect));
    }
    return p.position();
}

} // namespace

int32_t readFilterList(render::FilterEffectList& list, StreamParser& parser)
{
    // A view of the same bytes that ends where the parser's tag ends, so
    // that a record cut by the end underruns there instead of reading on.
    int32_t end = parser.end();
    if (parser.length() != StreamParser::kOpenLength)
        end = std::min(end, parser.length());
    if (parser.position() < 0 || parser.position() > end) {
        parser.setUnderrun();
        return parser.position();
    }
    StreamParser bounded;
    bounded.attach(parser.data(), parser.position(), end);
    if (parser.underrun())
        bounded.setUnderrun();
    int32_t result = readFilters(list, bounded);
    parser.setPosition(bounded.position());
    if (bounded.underrun())
        parser.setUnderrun();
    return result;
}

} // namespace coreplayer
