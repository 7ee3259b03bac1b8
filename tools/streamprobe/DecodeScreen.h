#pragma once
// streamprobe decode screen|screen2: the screen-video decoder over a
// packet file of stream payloads (the frame-type and codec byte first).

#include "tools/streamprobe/PacketFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace streamprobe {

struct ScreenDecodeCounts {
    int pictures = 0;
    int dropped = 0;
    int lastError = 0;
    int width = 0;
    int height = 0;
};

// Decodes every packet with codec id 3 or 6 and writes each decoded
// picture to 'pam' as one PAM image. A packet that fails leaves the grid as
// the decoder left it and writes nothing. Stops at a picture size that
// changes (a PAM stream of one size is what the tests compare), reporting
// it in 'error'; false then.
bool decodeScreenVideo(const std::vector<Packet>& packets, int codecId, std::FILE* pam, ScreenDecodeCounts& counts, std::string& error);

}
