#pragma once
// A JxrContainer's memory stream as libjxr's codestream coder reads and
// writes it, and the decoder's row loop.

#include <windowsmediaphoto.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace render {

class JxrContainer;

WMPStream jxrStreamOf(JxrContainer& container);

// Decodes into 'pixels' ('lines' rows of 'stride' bytes, the padded height)
// one macroblock row a call (output runs a row behind the input) until
// 'height' lines are out; 'decoded' hears the running line count after
// each call. 'codedLines' (0: 'lines') is the padded height of the whole
// codestream when only a band of it is output. False when a call fails or
// the lines fall short.
bool decodeMacroblockRows(CTXSTRCODEC codec, uint8_t* pixels, uint32_t lines, size_t stride, uint32_t height,
                          const std::function<void(size_t decoded)>& decoded, uint32_t codedLines = 0);

} // namespace render
