// The player's error table: its ids with their English templates, searched
// before the VM's (so the player's 2108, a missing scene, wins over the VM's
// Array length text). Ids without a row, and rows whose template is not
// known (null), read "Error #<id>" alone. The rows are one list of (id,
// template) in id order, PlayerMessageRows.inc; the lookup's id and message
// arrays are made from it.

#include "player/vm/messages/PlayerErrorMessages.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace coreplayer {

namespace {

struct PlayerMessage {
    int32_t id;
    const char* text;
};

constexpr PlayerMessage kPlayerMessages[] = {
#include "player/vm/messages/PlayerMessageRows.inc"
};

constexpr size_t kPlayerErrorCount = std::size(kPlayerMessages);

constexpr bool sortedWithoutDuplicates()
{
    for (size_t i = 1; i < kPlayerErrorCount; ++i)
        if (kPlayerMessages[i - 1].id >= kPlayerMessages[i].id)
            return false;
    return true;
}
static_assert(sortedWithoutDuplicates(), "player error ids must be in ascending order, each once");

constexpr std::array<qorex::ErrorIdEntry, kPlayerErrorCount> kPlayerErrorIds = [] {
    std::array<qorex::ErrorIdEntry, kPlayerErrorCount> ids {};
    for (size_t i = 0; i < kPlayerErrorCount; ++i)
        ids[i] = {kPlayerMessages[i].id, int32_t(i)};
    return ids;
}();

constexpr std::array<const char*, kPlayerErrorCount> kPlayerErrorMessagesEnglish = [] {
    std::array<const char*, kPlayerErrorCount> texts {};
    for (size_t i = 0; i < kPlayerErrorCount; ++i)
        texts[i] = kPlayerMessages[i].text;
    return texts;
}();

constexpr qorex::ErrorMessageTable kPlayerErrorTable {kPlayerErrorIds, kPlayerErrorMessagesEnglish};
const qorex::ErrorMessageTable* const kPlayerErrorTables[] = {&kPlayerErrorTable, &qorex::vmErrorMessageTable()};

} // namespace

const qorex::ErrorMessageTable& playerErrorMessageTable() { return kPlayerErrorTable; }

qorex::ErrorMessageTables playerErrorMessageTables() { return kPlayerErrorTables; }

} // namespace coreplayer
