// The script side of the base event classes, evaluated as movie code on a
// headless player core: constructors and their defaults, constants,
// toString, formatToString and clone, and the argument errors of the
// dispatcher's members.

#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

void expectOutcomes(std::initializer_list<qorex::tvxprobe::test::ProbeCase> cases)
{
    qorex::tvxprobe::test::expectPlayerOutcomes(cases);
}

TEST(EventScript, EventAndItsConstants)
{
    expectOutcomes({
        {R"(new zolvo.events.Event("x").toString())", Kind::Returned, R"([Event type="x" bubbles=false cancelable=false eventPhase=2])"},
        // The string conversion calls the class's own toString.
        {R"(new zolvo.events.Event("x"))", Kind::Returned, R"([Event type="x" bubbles=false cancelable=false eventPhase=2])"},
        {R"(new zolvo.events.Event("x").target)", Kind::Returned, "null"},
        {R"(new zolvo.events.Event("x").currentTarget)", Kind::Returned, "null"},
        {R"(new zolvo.events.Event("x").isDefaultPrevented())", Kind::Returned, "false"},
        {R"(new zolvo.events.Event("x", true, true).clone().toString())", Kind::Returned,
         R"([Event type="x" bubbles=true cancelable=true eventPhase=2])"},
        {R"(new zolvo.events.Event(null))", Kind::Raised, "TypeError #2007"},
        {R"(new zolvo.events.Event("x", 1, 0).formatToString("Q", "cancelable", "type", "bubbles"))", Kind::Returned,
         R"([Q cancelable=false type="x" bubbles=true])"},
        {R"(new zolvo.events.Event("x").formatToString("Q"))", Kind::Returned, "[Q]"},
        {R"(new zolvo.events.Event("x").formatToString("Q", "nothing"))", Kind::Raised, "ReferenceError #1069"},
        {"zolvo.events.EventPhase.CAPTURING_PHASE", Kind::Returned, "1"},
        {"zolvo.events.EventPhase.BUBBLING_PHASE", Kind::Returned, "3"},
        {"zolvo.events.Event.ACTIVATE", Kind::Returned, "activate"},
        {"zolvo.events.Event.ENTER_FRAME", Kind::Returned, "enterFrame"},
        {"zolvo.events.Event.TEXT_INTERACTION_MODE_CHANGE", Kind::Returned, "textInteractionModeChange"},
        {"zolvo.events.Event.SELECT_ALL", Kind::Returned, "selectAll"},
        {"zolvo.events.Event.FULLSCREEN", Kind::Returned, "fullScreen"},
        {"zolvo.events.Event.HTML_DOM_INITIALIZE", Kind::Returned, "htmlDOMInitialize"},
        {"zolvo.events.Event.LOCATION_CHANGE", Kind::Returned, "locationChange"},
    });
}

TEST(EventScript, TextAndTimerEvents)
{
    expectOutcomes({
        {R"(new zolvo.events.TextEvent("link", false, false, "hi").toString())", Kind::Returned,
         R"([TextEvent type="link" bubbles=false cancelable=false eventPhase=2 text="hi"])"},
        {R"(new zolvo.events.TextEvent("link").text)", Kind::Returned, ""},
        {R"(new zolvo.events.TextEvent("link", true, false, "hi").clone().toString())", Kind::Returned,
         R"([TextEvent type="link" bubbles=true cancelable=false eventPhase=2 text="hi"])"},
        {"zolvo.events.TextEvent.TEXT_INPUT", Kind::Returned, "textInput"},
        {R"(new zolvo.events.TimerEvent("timer", false, true).clone().toString())", Kind::Returned,
         R"([TimerEvent type="timer" bubbles=false cancelable=true eventPhase=2])"},
        {"zolvo.events.TimerEvent.TIMER_COMPLETE", Kind::Returned, "timerComplete"},
    });
}

TEST(EventScript, DispatcherMembersAndTheirArgumentErrors)
{
    expectOutcomes({
        {"new zolvo.events.EventDispatcher().toString()", Kind::Returned, "[object EventDispatcher]"},
        {"new zolvo.events.EventDispatcher(null).hasEventListener(\"a\")", Kind::Returned, "false"},
        {"new zolvo.events.EventDispatcher().willTrigger(\"a\")", Kind::Returned, "false"},
        {"new zolvo.events.EventDispatcher().dispatchEvent(null)", Kind::Raised, "TypeError #1009"},
        {"new zolvo.events.EventDispatcher().addEventListener(\"a\", null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.events.EventDispatcher().addEventListener(null, null)", Kind::Raised, "TypeError #2007"},
        // The binding coerces the listener to Function before the native sees it.
        {"new zolvo.events.EventDispatcher().addEventListener(\"a\", 5)", Kind::Raised, "TypeError #1034"},
        {"new zolvo.events.EventDispatcher().removeEventListener(\"a\", null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.events.EventDispatcher().hasEventListener(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.events.EventDispatcher().willTrigger(null)", Kind::Raised, "TypeError #2007"},
    });
}

} // namespace
} // namespace coreplayer::test
