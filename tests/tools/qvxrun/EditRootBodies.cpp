// EditRoot: its fields, the "link" listener and the frame log of what each
// field reports (its text, selectionBeginIndex, selectionEndIndex and
// caretIndex) and of the stage's focus.

#include "scriptblocks/cliptest/classes/EditRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/TextFieldIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <sstream>
#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

namespace ids = scriptblocks::player::classes;
using Names = classes::EditRoot::names;

constinit script::Literal kType {"type"};
constinit script::Literal kRestrict {"restrict"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kText {"text"};
constinit script::Literal kHtmlText {"htmlText"};
constinit script::Literal kMultiline {"multiline"};
constinit script::Literal kSelectable {"selectable"};
constinit script::Literal kBegin {"selectionBeginIndex"};
constinit script::Literal kEnd {"selectionEndIndex"};
constinit script::Literal kCaret {"caretIndex"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kFocus {"focus"};
constinit script::Literal kGetChildByName {"getChildByName"};

// One row of the input table. The pointer tells three cases apart, so a null and an empty string
// must not be swapped: instanceInit tests for null before it dereferences.
struct InputField {
    const char* name;
    const char* restrict;   // null: "0-9", then null; "": never set
};

// Row order fixes both the vertical position of the fields and the order of the lines kept in
// "seen". Names must be unique because framed finds each field again by name. The C++ literal
// "a\\-z" reaches the field as a\-z.
constexpr InputField kInputs[] = {
    {"digitsOut", "^0-9"}, {"lower", "a-z"}, {"escaped", "a\\-z"}, {"none", nullptr}, {"plain", ""},
};

// Adds the new field to the parent's children under the given name, which is what later makes
// getChildByName find it. Every field is 300 wide.
Atom field(script::Env env, Atom parent, const char* name, double y, double height)
{
    Atom f = newOf(env, ids::TextField::id);
    script::setProperty(env, f, kName, str(env, name));
    script::setProperty(env, f, kY, num(env, y));
    script::setProperty(env, f, kWidth, num(env, 300));
    script::setProperty(env, f, kHeight, num(env, height));
    script::callProperty(env, parent, kAddChild, {f});
    return f;
}

// One line per field, compared as a whole by framed. The text goes in unescaped, so it must hold
// no newline, or the lines read back from "seen" would no longer pair with their fields.
std::string report(script::Env env, Atom f)
{
    return nameOf(env, f) + " text=" + text(env, script::getProperty(env, f, kText)) + " selection="
        + text(env, script::getProperty(env, f, kBegin)) + "," + text(env, script::getProperty(env, f, kEnd))
        + " caret=" + text(env, script::getProperty(env, f, kCaret));
}

} // namespace

void EditRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    // An empty "seen" makes the first frame log every input field, and "null" as the starting
    // focus name keeps that name from being logged until the focus has changed.
    script::setProperty(env, me, Names::seen, str(env, ""));
    script::setProperty(env, me, Names::focusName, str(env, "null"));
    double y = 0;
    for (const InputField& input : kInputs) {
        Atom f = field(env, me, input.name, y, 24);
        script::setProperty(env, f, kType, str(env, "input"));
        if (!input.restrict) {
            script::setProperty(env, f, kRestrict, str(env, "0-9"));
            // The null replaces a restriction that was really set, which a field left untouched
            // would not exercise.
            script::setProperty(env, f, kRestrict, kNullObjectAtom);
        }
        else if (*input.restrict)
            script::setProperty(env, f, kRestrict, str(env, input.restrict));
        y += 30;
    }
    // Five inputs at steps of 30 leave y at 150 here.
    Atom links = field(env, me, "links", y, 40);
    script::setProperty(env, links, kMultiline, script::toAtom(env, true));
    script::setProperty(env, links, kSelectable, script::toAtom(env, false));
    // The two links spell the scheme in different case, "event:" and "EVENT:".
    script::setProperty(env, links, kHtmlText,
        str(env, "<a href=\"event:x\">first link here</a><br><a href=\"EVENT:Up\">second link here</a>"));
    listen(env, links, "link", script::getProperty(env, me, Names::linked));
    listen(env, me, "enterFrame", script::getProperty(env, me, Names::framed));
}

void EditRootBodies::linked(script::Env env, OxmObject*, OxmObject* event)
{
    log(env, "link " + text(env, script::getProperty(env, event->atom(), kText)));
}

// Rebuilds the report of each input and logs just those that differ from the previous frame's
// line. The "links" field is not in the table, so its state is not reported.
void EditRootBodies::framed(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    std::istringstream before(text(env, script::getProperty(env, me, Names::seen)));
    std::string now;
    for (const InputField& input : kInputs) {
        const Atom f = script::callProperty(env, me, kGetChildByName, {str(env, input.name)});
        // Typing "dynamic" into an input field turns it into a dynamic one. The type test makes
        // this happen once, since the text stays the same on later frames.
        if (text(env, script::getProperty(env, f, kText)) == "dynamic"
            && text(env, script::getProperty(env, f, kType)) == "input") {
            script::setProperty(env, f, kType, str(env, "dynamic"));
            log(env, std::string(input.name) + " type=dynamic");
        }
        const std::string line = report(env, f);
        std::string old;
        // Runs for every field, changed or not, to keep the old lines in step with the table. On
        // the first frame nothing can be read and old stays empty, which no report equals.
        std::getline(before, old);
        if (line != old)
            log(env, line);
        now += line + "\n";
    }
    script::setProperty(env, me, Names::seen, str(env, now.c_str()));
    const std::string focus = nameOf(env, script::getProperty(env, script::getProperty(env, me, kStage), kFocus));
    // Focus is compared by name, so a move between two objects with the same name logs nothing.
    if (focus != text(env, script::getProperty(env, me, Names::focusName))) {
        log(env, "focus " + focus);
        script::setProperty(env, me, Names::focusName, str(env, focus.c_str()));
    }
}

} // namespace qorex::scriptblocks::cliptest
