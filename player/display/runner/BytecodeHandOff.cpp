// The hand-off of a frame's bytecode blocks and symbol classes to the VM.
// Only blocks compiled into the program run: such a block is handed over as
// its reference form, whose first word is 0. Any other block is bytecode
// the device cannot run; it is dropped and the user is alerted once.

#include "player/display/runner/ScriptThread.h"

#include "platform/alert/PlatformAlert.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineSeams.h"

namespace coreplayer {

namespace {

constexpr int32_t kShowFrame = 1;
constexpr int32_t kEnd = 0;
constexpr int32_t kDoTvx = 72;
constexpr int32_t kSymbolClass = 76;
constexpr int32_t kDoTvx2 = 82;
constexpr uint32_t kLazyBlock = 0x1;

}

void ScriptThread::decodeBytecodeBlocks()
{
    if (m_pendingBytecodeTag < 0 || !m_movie || !m_movie->securityContextRunsVm())
        return;
    const int32_t from = m_pendingBytecodeTag;
    const int32_t limit = m_dataLength;
    // Blocks first, so that every class exists before any binding.
    StreamParser blocks;
    blocks.attachShared(m_parser, from, limit);
    for (int32_t code; (code = blocks.getTag(limit)) >= 0 && code != kShowFrame && code != kEnd;
         blocks.setPosition(blocks.end())) {
        if ((code != kDoTvx && code != kDoTvx2) || !m_handedTags.insert(blocks.tagStart()).second)
            continue;
        bool run = true;
        if (code == kDoTvx2) {
            const uint32_t flags = blocks.getDWord();
            if (blocks.underrun())
                continue;
            run = !(flags & kLazyBlock);
            // The name and its NUL lie inside the tag; one that runs past
            // its end makes the tag malformed.
            blocks.skipString();
            if (blocks.underrun() || blocks.position() > blocks.end()) {
                abortContent();
                m_pendingBytecodeTag = -1;
                return;
            }
        }
        const int32_t start = blocks.position();
        const int32_t length = blocks.end() - start;
        const uint8_t* block = blocks.data() + start;
        if (length < 1 || (length >= 4 && !(block[0] | block[1] | block[2] | block[3])))
            seams().handleBytecodeBlock(*m_movie, DataSpan { block, length }, run);
        else
            platform::showUncompiledCodeAlert();
    }
    bool bound = true;
    StreamParser symbols;
    symbols.attachShared(m_parser, from, limit);
    for (int32_t code; (code = symbols.getTag(limit)) >= 0 && code != kShowFrame && code != kEnd;
         symbols.setPosition(symbols.end())) {
        if (code != kSymbolClass || !m_handedTags.insert(symbols.tagStart()).second)
            continue;
        const int32_t tagEnd = symbols.end();
        bool pastData = symbols.position() + 2 > tagEnd;
        const uint16_t count = pastData ? 0 : symbols.getWord();
        for (uint16_t i = 0; i < count; ++i) {
            // Each entry: the id and a NUL-terminated name inside the tag.
            if (symbols.position() + 3 > tagEnd) {
                pastData = true;
                break;
            }
            const uint16_t id = symbols.getWord();
            const char* name = symbols.readString();
            if (!name || symbols.underrun() || symbols.position() > tagEnd) {
                pastData = true;
                break;
            }
            // An id that names no character is the document class, like 0.
            SCharacter* character = id ? m_movie->dictionary().find(id) : nullptr;
            if (!seams().bindSymbolClass(*m_movie, name, character))
                bound = false;
            if (closing())
                break;
        }
        if (pastData) {
            abortContent();
            bound = false;
            break;
        }
    }
    if (bound && !closing())
        seams().runQueuedScripts(*m_movie);
    m_pendingBytecodeTag = -1;
}

} // namespace coreplayer
