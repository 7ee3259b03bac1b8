#pragma once
// A movie file as text: one header line, then one line per tag (the tags of
// a sprite indented below it), decoded through the player's container reader
// and stream parser. The header names the in-memory signature, so plain, zlib
// and LZMA files of one movie dump alike.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qvxdump {

struct DumpOptions {
    size_t pieceSize = 0;   // 0: the whole file in one piece
    std::string contentType = "application/x-quintavel-zolvo";
};

// The dump, or a line starting "error:" where the load stopped.
std::string dumpMovie(std::span<const uint8_t> file, const DumpOptions& options = {});

} // namespace qvxdump
