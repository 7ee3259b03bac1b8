#pragma once
// The older content's input classes on the player's own state:
//   5    Mouse: 0 shows, 1 hides the cursor; the result is 1 when the
//        cursor was visible before the call, else 0 (while the player
//        defers cursor changes a hide is only recorded).
//   800  Key: 0 the character code of the last key (a special key's from
//        its id: space 32, delete 127, backspace 8, enter 13, tab 9,
//        escape 27, any other 0), 1 its key code, 2 and 3 whether a key is
//        down or toggled (the platform keeps no key state: false), 4 true.
//        While the keyboard focus is on a node of a legacy movie with a
//        security context, code of no context or of one that may not
//        access that context reads 0 (indexes 0, 1) or false (2 to 4).
// Anything else does nothing.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class CorePlayer;
class ZolvoKey;

class LegacyInputNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kMouseClass = 5;
    static constexpr uint32_t kKeyClass = 800;

    LegacyInputNatives(CorePlayer& player, uint32_t classId) : m_player(player), m_classId(classId) { }
    void call(legacy::NativeCall& call) override;

    // What index 0 of Key answers for 'key'.
    static int32_t characterCodeOf(const ZolvoKey& key);

private:
    CorePlayer& m_player;
    uint32_t m_classId;
};

} // namespace coreplayer
