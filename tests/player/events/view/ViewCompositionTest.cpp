// How a focus change ends the input method's composition at the View: what
// the platform client is asked, whether the object holding the focus gets
// the text, and what is left of the composition afterwards.

#include "tests/player/events/view/ViewWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace coreplayer::test {
namespace {

// What the View handed the focused object: "<focus is root> <text>".
std::vector<std::string> commits;

// Installed as the View's commit function. It records into the list shared by the file. Each
// UTF-16 unit is narrowed to one char, which suits ASCII text only; an empty text still leaves the
// space, giving "root ".
void recordCommit(View& view, SObject* focus, std::u16string_view text)
{
    commits.push_back(std::string(focus == view.displayList()->root() ? "root " : "other ") + std::string(text.begin(), text.end()));
}

TEST(ViewComposition, AFocusChangeCommitsOrLeavesTheComposition)
{
    struct Case {
        const char* name;
        bool platformComposes;
        bool platformCommits;
        bool suspended;
        bool focused;
        bool hasText;
        bool commit;
        std::vector<std::string> calls;
        std::vector<std::string> committed;
        bool compositionLeft;
    };
    // The rows follow the order of the decisions. A suspended composition asks the client nothing.
    // A platform that composes itself is only reset. Otherwise the client is passed the commit
    // flag, and if it accepts, the composition stays. If it declines, the focused object gets the
    // text when commit is set, and the composition is cleared even if nobody received it.
    const Case cases[] = {
        {"suspended", false, false, true, true, true, true, {}, {}, true},
        {"the platform composes", true, false, false, true, true, true, {"platformHandlesIME", "resetPlatformIME"}, {}, true},
        {"the platform commits it", false, true, false, true, true, true, {"platformHandlesIME", "setCompositionCommit 1"}, {}, true},
        {"content composes", false, false, false, true, true, true, {"platformHandlesIME", "setCompositionCommit 1"}, {"root kanji"}, false},
        {"no text yet", false, false, false, true, false, true, {"platformHandlesIME", "setCompositionCommit 1"}, {"root "}, false},
        {"dropped", false, false, false, true, true, false, {"platformHandlesIME", "setCompositionCommit 0"}, {}, false},
        {"nothing focused", false, false, false, false, true, true, {"platformHandlesIME", "setCompositionCommit 1"}, {}, false},
    };
    for (const Case& c : cases) {
        ViewWorld w;
        // The list outlives the world of a single case, so it has to be emptied here.
        commits.clear();
        w.client->handlesIME = c.platformComposes;
        w.client->acceptsCommit = c.platformCommits;
        ViewIme& ime = w.view->ime();
        ime.setCommit(recordCommit);
        ime.setSuspended(c.suspended);
        if (c.hasText)
            ime.text() = u"kanji";
        // Added in each case, so there is something to lose even without text.
        ime.clauses().push_back({0, 2, true, false});
        if (c.focused)
            w.list->setAnnouncedFocus(w.list->root());
        // Drops whatever the setup recorded; only the calls of endComposition() count.
        w.client->calls.clear();
        w.inside([&] { w.view->endComposition(c.commit); });
        EXPECT_EQ(w.client->calls, c.calls) << c.name;
        EXPECT_EQ(commits, c.committed) << c.name;
        // Text can be left only where there was some, hence both conditions.
        EXPECT_EQ(ime.hasText(), c.compositionLeft && c.hasText) << c.name;
        EXPECT_EQ(ime.clauses().empty(), !c.compositionLeft) << c.name;
        w.list->setAnnouncedFocus(nullptr);
    }
}

} // namespace
} // namespace coreplayer::test
