/*
 * Turns console writes into whole lines, however the text is cut into calls.
 */
#include "player/vm/console/ConsoleLineWriter.h"

#include <cstring>

namespace coreplayer {

void ConsoleLineWriter::writeText(const char* text) { writeRun(text, int32_t(std::strlen(text))); }

void ConsoleLineWriter::writeRun(const char* bytes, int32_t length)
{
    for (int32_t i = 0; i < length; ++i) {
        if (bytes[i] != '\n') {
            m_buffer += bytes[i];
            continue;
        }
        std::string line;
        // Emptied before the sink runs, so a sink that writes here starts with an empty buffer.
        line.swap(m_buffer);
        m_sink(line);
    }
}

} // namespace coreplayer
