/*
 * Passes both calls straight to the parser's own methods, so the rules for holders stay in
 * StreamParser alone.
 */
#include "player/loading/parser/ExternalMemoryTally.h"

#include "player/loading/parser/StreamParser.h"

namespace coreplayer {

void ExternalMemoryTally::attachCollector(StreamParser& parser, KKgc::GC* collector) { parser.attachCollector(collector); }

void ExternalMemoryTally::share(StreamParser& parser, const StreamParser& other) { parser.share(other); }

} // namespace coreplayer
