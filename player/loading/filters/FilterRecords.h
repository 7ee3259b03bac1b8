#pragma once
// The filter records of placed objects in movie data (ids 0 to 7): each
// reader builds its kind's effect from the record at the parser's position
// (the id byte already read) and leaves the parser after the record. A
// record cut short is still built from what was read: reads past the end
// yield 0 and set the parser's underrun flag, which the caller tests.

#include <cstdint>
#include <memory>

namespace render {
class BlurEffect;
class ColorMatrixEffect;
class ConvolutionEffect;
class DropShadowEffect;
class FilterEffect;
class GlowEffect;
class BevelEffect;
class GradientEffect;
}

namespace coreplayer {

class StreamParser;

std::unique_ptr<render::DropShadowEffect> readDropShadowRecord(StreamParser& parser);
std::unique_ptr<render::BlurEffect> readBlurRecord(StreamParser& parser);
std::unique_ptr<render::GlowEffect> readGlowRecord(StreamParser& parser);
std::unique_ptr<render::BevelEffect> readBevelRecord(StreamParser& parser);
// Ids 4 (isBevel false) and 7 (true).
std::unique_ptr<render::GradientEffect> readGradientRecord(StreamParser& parser, bool isBevel);
std::unique_ptr<render::ConvolutionEffect> readConvolutionRecord(StreamParser& parser);
std::unique_ptr<render::ColorMatrixEffect> readColorMatrixRecord(StreamParser& parser);

// The reader of filterId (0..7); null for any other id.
std::unique_ptr<render::FilterEffect> readFilterRecord(StreamParser& parser, int32_t filterId);

} // namespace coreplayer
