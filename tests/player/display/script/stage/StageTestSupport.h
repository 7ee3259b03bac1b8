/*
 * Turns the calls that stage and focus code makes on the script hooks into one ordered text log,
 * so a test can compare a whole sequence of calls at once. The fixture puts these hooks in place
 * of those the base fixture set up. A test may also supply a callback that runs inside a notice,
 * and may choose the answer given to focus requests.
 */
#pragma once
// Hooks that record what the stage and focus operations tell scripts, as
// lines: "resize", "KillFocus A B", "FocusIn B A 0", ... (node names, "-"
// for none).

#include "tests/player/display/DisplayTreeTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {

class StageHooks : public RecordingHooks {
public:
    using RecordingHooks::RecordingHooks;

    void stageResized(DisplayList&) override { log.push_back("resize"); }
    void focusNotice(FocusNotice notice, DisplayList*, SObject* target, SObject* other, int32_t argument) override
    {
        // The notice's integer value indexes this table, so the names must stand in the order of
        // the enumerators.
        static const char* const kNames[] = {"KillFocus", "SetFocus", "Selection", "FocusOut", "FocusIn"};
        std::string line = std::string(kNames[int(notice)]) + " " + nameOf(target) + " " + nameOf(other);
        if (notice == FocusNotice::FocusIn)
            line += " " + std::to_string(argument);
        log.push_back(line);
        // Runs after the line is logged, so notices raised from inside the callback come later in
        // the log.
        if (onNotice)
            onNotice(notice, target, other);
    }
    bool focusChangeRequest(SObject* current, SObject* next, int32_t reason, int32_t keyCode) override
    {
        log.push_back("request " + nameOf(current) + " " + nameOf(next) + " " + std::to_string(reason) + " " + std::to_string(keyCode));
        return preventFocusChange;
    }

    void focusClick(SObject* node) override { log.push_back("click " + nameOf(node)); }

    static std::string nameOf(const SObject* node) { return node ? node->name() : "-"; }

    std::vector<std::string> log;
    bool preventFocusChange = false;
    std::function<void(FocusNotice, SObject*, SObject*)> onNotice;
};

// A tree fixture whose hooks are StageHooks.
struct StageFixture : TreeFixture {
    explicit StageFixture(int32_t movieVersion = 10, bool tv3 = false) : TreeFixture({}, movieVersion, tv3)
    {
        hooks = std::make_unique<StageHooks>(gc);
        // The tree gets a raw pointer while the fixture keeps ownership, so it has to be set again
        // whenever hooks is replaced.
        player->displayTree().scriptHooks = hooks.get();
    }
    StageHooks& stageHooks() { return static_cast<StageHooks&>(*hooks); }
};

} // namespace coreplayer::test
