/*
 * Binds the names a movie imports to the characters a source movie exports. bindImportedNames
 * walks the importer's recorded import list and, for each id that is still free and whose name the
 * source exports, creates a placeholder that points at the source's character. In movies of
 * version 6 or later, the first binding of a call also has queueInitActions scan the source's tags
 * and queue its init actions for the importer, provided a registry was passed.
 */
#include "player/display/runner/ImportBinding.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TerminatedText.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/loading/parser/StreamParser.h"

#include <string>

namespace coreplayer {

namespace {

constexpr int32_t kImportAssets = 57;
constexpr int32_t kImportAssets2 = 71;
constexpr int32_t kDoInitAction = 59;
constexpr int32_t kEnd = 0;

// The source's DoInitAction blocks on the init queue, for the importer.
int32_t queueInitActions(ScriptPlayer& importer, ScriptPlayer& source, TimelineRegistry& registry)
{
    const int32_t available = source.dataLength();
    StreamParser tags;
    tags.attachShared(source.parser(), source.firstTagPos(), available);
    int32_t queued = 0;
    for (;;) {
        int32_t length = 0;
        const int32_t code = tags.getTag(available, &length);
        // Only an invalid tag length aborts the content; other negative codes just end the scan.
        if (code == -2 && importer.player())
            importer.player()->setContentAborted();
        if (code < 0 || code == kEnd)
            break;
        // Worked out before the sprite id is read, since that read moves the parser.
        const int32_t next = tags.position() + length;
        if (code == kDoInitAction) {
            auto* sprite = dynamic_cast<MovieCharacter*>(source.dictionary().entry(tags.getWord()));
            const int32_t at = tags.position();
            if (sprite && sprite->kind == kCharSprite && !(sprite->spriteBits & MovieCharacter::kInitActionsQueued) && at <= available
                && registry.queues[TimelineRegistry::kInitQueue].queueAction(tags.data() + at, available - at, &importer,
                    ActionEntry::kPlainActions, source.movieSecurityContext(), sprite, ActionEntry::kNoLimit, 0)) {
                // Marked on the source's sprite only once the queue has accepted the block. A
                // refused block can be tried again by a later call, while an accepted one is not
                // queued twice as long as the flag stays set.
                sprite->spriteBits |= MovieCharacter::kInitActionsQueued;
                ++queued;
            }
        }
        tags.setPosition(next);
    }
    return queued;
}

} // namespace

ImportBindingCounts bindImportedNames(ScriptPlayer& importer, ScriptPlayer& source, TimelineRegistry* registry)
{
    ImportBindingCounts counts;
    if (importer.importListEnd() <= importer.importListStart())
        return counts;
    const int32_t version = importer.version();
    StreamParser list;
    list.attachShared(importer.parser(), importer.importListStart(), importer.importListEnd());
    // The tag that made the list: only movies before version 8 read the old one.
    const uint16_t tagCode = uint16_t(version > 7 ? kImportAssets2 : kImportAssets);
    // From version 8 on, two bytes precede the count; they are read only to step over them.
    if (version > 7) {
        list.getByte();
        list.getByte();
    }
    const uint16_t count = list.getWord();
    bool initActionsDone = version < 6;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = list.getWord();
        const char* name = readTerminatedText(list);
        // A damaged list ends the binding here, but names bound before this point stay bound and
        // counted.
        if (!name || list.underrun() || list.position() > list.end()) {
            if (importer.player())
                importer.player()->setContentAborted();
            break;
        }
        // An id already in the dictionary is left alone, so a repeated call fills only the ids
        // that are still open.
        if (importer.dictionary().entry(id))
            continue;
        MovieCharacter* exported = source.dictionary().exported(name);
        if (!exported)
            continue;
        MovieCharacter* placeholder = importer.dictionary().create(&importer, id);
        if (!placeholder)
            continue;
        placeholder->kind = kCharPlaceholder;
        placeholder->tagCode = tagCode;
        placeholder->standsFor = exported;
        if (version >= 6)
            importer.dictionary().nameImport(placeholder, name);
        ++counts.bound;
        if (!initActionsDone && registry) {
            counts.initActionsQueued += queueInitActions(importer, source, *registry);
            initActionsDone = true;
        }
    }
    return counts;
}

} // namespace coreplayer
