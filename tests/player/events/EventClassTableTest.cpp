// Every event class through the script layer of a headless player core:
// construction with the defaults and the toString fields in order, clone
// giving the same class (or Event for the classes without a clone of their
// own) and carrying the constructor's properties, a null type, and the
// classes that deviate from the family rule.

#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

// One row of the table, holding fragments of script source and the text they must produce. The
// test pastes the fragments into expressions, so a string argument carries its own quotes, and a
// row with a wrong number of arguments shows up as a script error at run time, not as a compile
// error.
struct ClassCase {
    const char* name;          // in zolvo.events
    // The text has to begin with exactly "t", quotes included, because the null-type check cuts
    // off those three characters and puts null in their place. Most rows need no more than the
    // type; BrowserInvokeEvent and SoftKeyboardEvent pass further arguments as well.
    const char* defaults;      // the arguments of the default construction, "t" first
    // This is the whole expected string, compared exactly, so the order of the fields counts. It
    // also serves as the text that the non-default event must not print.
    const char* printed;       // its toString
    // At least one value must change the printed text, unless the row names a field. TimerEvent
    // prints nothing beyond the common properties, so its row sets both bubbles and cancelable to
    // true. The type may differ too, as in the NativeDragEvent row.
    const char* args;          // non-default arguments for the clone
    // When this equals the row's name, the clone's printed text is compared with the original's.
    // When it is Event, only the class of the clone is checked, as those rows name no field.
    const char* cloneClass;    // the class of the clone
    // Needed where the printed text cannot show that a value was carried over. InvokeEvent prints
    // as a plain Event, so its row reads reason, and SQLErrorEvent does not print its errorID. The
    // name is pasted after a dot, so a path such as info.code works. Setting it also turns off the
    // check that the arguments change the printed text.
    const char* field = nullptr;        // a property the clone carries (for classes printed as Event), or null
    // Must be set whenever field is set, since it is turned into a std::string, which cannot be
    // built from a null pointer. Numbers and booleans are given as the text they print.
    const char* fieldValue = nullptr;
};

// Joins adjacent string literals, so both arguments must be literals, and rest brings its own
// leading space or is "". E4("TimerEvent", "") gives [TimerEvent type="t" bubbles=false
// cancelable=false eventPhase=2]. Both flags are fixed at false, so a class that starts with
// either one true, such as MouseEvent or NativeDragEvent, has its text written out in its row.
#define E4(cls, rest) "[" cls " type=\"t\" bubbles=false cancelable=false eventPhase=2" rest "]"
// For classes whose text leaves out eventPhase. The two forms are not interchangeable, because the
// comparison is exact: MediaEvent printed with a phase would fail.
#define E3(cls, rest) "[" cls " type=\"t\" bubbles=false cancelable=false" rest "]"
// For classes that print under the base name and show none of their own properties. Such a class
// may still clone to itself, as SQLUpdateEvent does, and then its row names a field to look at.
#define AS_EVENT "[Event type=\"t\" bubbles=false cancelable=false eventPhase=2]"

// The class name given to E4 is what toString prints, which need not be the class itself:
// NetFilterEvent prints as NetTransformEvent, yet its clone's constructor is NetFilterEvent. A new
// row needs a first default argument of "t", and either arguments that change the printed text or
// a field with its value. The macros are undefined after the table, so rows using them belong
// inside it.
const ClassCase kClasses[] = {
    // Notifications
    {"ActivityEvent", R"("t")", E4("ActivityEvent", " activating=false"), R"("t", true, true, true)", "ActivityEvent"},
    {"FullScreenEvent", R"("t")", E4("FullScreenEvent", " fullScreen=false interactive=false"), R"("t", false, true, true, true)", "FullScreenEvent"},
    {"TextEvent", R"("t")", E4("TextEvent", R"( text="")"), R"("t", true, false, "abc")", "TextEvent"},
    {"DataEvent", R"("t")", E4("DataEvent", R"( data="")"), R"("t", true, true, "d")", "DataEvent"},
    {"ErrorEvent", R"("t")", E4("ErrorEvent", R"( text="" errorID=0)"), R"("t", false, true, "boom", 7)", "ErrorEvent"},
    {"IOErrorEvent", R"("t")", E4("IOErrorEvent", R"( text="" errorID=0)"), R"("t", true, false, "io", 2032)", "IOErrorEvent"},
    {"SecurityErrorEvent", R"("t")", E4("SecurityErrorEvent", R"( text="" errorID=0)"), R"("t", false, false, "s", 2048)", "SecurityErrorEvent"},
    {"AsyncErrorEvent", R"("t")", E4("AsyncErrorEvent", R"( text="" error=null errorID=0)"), R"("t", true, true, "a")", "AsyncErrorEvent"},
    {"SQLErrorEvent", R"("t")", E3("SQLErrorEvent", " error=null"), R"("t", true, false, {message: "m", errorID: 3})", "SQLErrorEvent",
     "errorID", "3"},
    {"ProgressEvent", R"("t")", E4("ProgressEvent", " bytesLoaded=0 bytesTotal=0"), R"("t", false, false, 10, 4294967296)", "ProgressEvent"},
    {"OutputProgressEvent", R"("t")", E4("OutputProgressEvent", " bytesPending=0 bytesTotal=0"), R"("t", false, false, 1, 2)", "OutputProgressEvent"},
    {"StatusEvent", R"("t")", E4("StatusEvent", R"( code="" level="")"), R"("t", false, false, "Done", "status")", "StatusEvent"},
    {"NetStatusEvent", R"("t")", E4("NetStatusEvent", " info=null"), R"("t", false, false, {code: "x"})", "NetStatusEvent", "info.code", "x"},
    {"HTTPStatusEvent", R"("t")", E4("HTTPStatusEvent", " status=0 redirected=false responseURL=null"), R"("t", false, false, 404, true)",
     "HTTPStatusEvent"},
    {"TimerEvent", R"("t")", E4("TimerEvent", ""), R"("t", true, true)", "TimerEvent"},
    {"SyncEvent", R"("t")", E4("SyncEvent", " changeList=null"), R"("t", false, false, [1, 2])", "SyncEvent"},
    {"ThrottleEvent", R"("t")", E4("ThrottleEvent", " state=null targetFrameRate=0"), R"("t", false, false, "pause", 30)", "ThrottleEvent"},
    // Network, media and data
    {"NetDataEvent", R"("t")", E4("NetDataEvent", " timestamp=0"), R"("t", false, false, 5, {a: 1})", "NetDataEvent", "info.a", "1"},
    {"NetMonitorEvent", R"("t")", E4("NetMonitorEvent", " netStream=null"), R"("t", false, false, {})", "NetMonitorEvent"},
    {"NetFilterEvent", R"("t")", E4("NetTransformEvent", " header=null data=null"), R"("t", true, true)", "NetFilterEvent"},
    {"SampleDataEvent", R"("t")", E4("SampleDataEvent", " position=0 data=null"), R"("t", false, false, 0.5)", "SampleDataEvent"},
    {"ShaderEvent", R"("t")", E4("ShaderEvent", " bitmapData=null byteArray=null vector=null"), R"("t", false, false, {})", "ShaderEvent"},
    {"MediaEvent", R"("t")", E3("MediaEvent", " data=null"), R"("t", true, false, {})", "MediaEvent"},
    {"StageVideoEvent", R"("t")", AS_EVENT, R"("t", false, false, "software", "BT709")", "Event"},
    {"StageVideoAvailabilityEvent", R"("t")", AS_EVENT, R"("t", false, false, "available")", "Event"},
    {"VideoEvent", R"("t")", AS_EVENT, R"("t", false, false, "software")", "Event"},
    {"VideoTextureEvent", R"("t")", AS_EVENT, R"("t", false, false, "software", "BT601")", "Event"},
    {"DatagramSocketDataEvent", R"("t")", E3("DatagramSocketDataEvent", R"( srcAddress="" srcPort=0 dstAddress="" dstPort=0 data=null)"),
     R"("t", false, false, "10.0.0.1", 5, "10.0.0.2", 6)", "DatagramSocketDataEvent"},
    {"ServerSocketConnectEvent", R"("t")", E3("ServerSocketConnectEvent", " socket=null"), R"("t", false, false, {})", "ServerSocketConnectEvent"},
    {"DNSResolverEvent", R"("t")", E3("DNSResolverEvent", R"( host="" resourceRecords=null)"), R"("t", false, false, "h", [1])", "DNSResolverEvent"},
    {"SQLEvent", R"("t")", AS_EVENT, R"("t", true, true)", "SQLEvent", "bubbles", "true"},
    {"SQLUpdateEvent", R"("t")", AS_EVENT, R"("t", false, false, "tab", 5)", "SQLUpdateEvent", "rowID", "5"},
    // Application, windows and storage
    {"InvokeEvent", R"("t")", AS_EVENT, R"("t", false, false, null, [1], "login")", "InvokeEvent", "reason", "login"},
    {"BrowserInvokeEvent", R"("t", false, false, [], "remote", "d", true, false)", AS_EVENT, R"("t", false, false, [], "s", "dom", true, true)",
     "BrowserInvokeEvent", "securityDomain", "dom"},
    {"LocationChangeEvent", R"("t")", E4("LocationChangeEvent", " location=null"), R"("t", false, true, "http://x")", "LocationChangeEvent"},
    {"NativeWindowBoundsEvent", R"("t")", E3("NativeWindowBoundsEvent", " beforeBounds=null afterBounds=null"), R"("t", false, false, {}, {})",
     "NativeWindowBoundsEvent"},
    {"NativeWindowDisplayStateEvent", R"("t")",
     R"([NativeWindowDisplayStateEvent type="t" bubbles=true cancelable=false beforeDisplayState="" afterDisplayState=""])",
     R"("t", false, true, "normal", "maximized")", "NativeWindowDisplayStateEvent"},
    {"NativeProcessExitEvent", R"("t")", E3("NativeProcessExitEvent", " exitCode=NaN"), R"("t", false, false, 3)", "NativeProcessExitEvent"},
    {"StageOrientationEvent", R"("t")", E3("StageOrientationEvent", " beforeOrientation=null afterOrientation=null"),
     R"("t", false, false, "default", "rotatedLeft")", "StageOrientationEvent"},
    {"StorageVolumeChangeEvent", R"("t")", E3("StorageVolumeChangeEvent", " rootDirectory=null storageVolume=null"), R"("t", false, false, {})",
     "StorageVolumeChangeEvent"},
    {"FileListEvent", R"("t")", AS_EVENT, R"("t", false, false, [1])", "Event"},
    {"RemoteNotificationEvent", R"("t")", AS_EVENT, R"("t", false, false, {}, "tok")", "Event"},
    {"ContextMenuEvent", R"("t")", E4("ContextMenuEvent", " mouseTarget=null contextMenuOwner=null"), R"("t", true, false, {}, {})",
     "ContextMenuEvent"},
    // Input
    {"MouseEvent", R"("t")",
     R"([MouseEvent type="t" bubbles=true cancelable=false eventPhase=2 localX=NaN localY=NaN stageX=NaN stageY=NaN relatedObject=null )"
     R"(ctrlKey=false altKey=false shiftKey=false buttonDown=false delta=0 commandKey=false controlKey=false clickCount=0])",
     R"("t", false, true, 1.5, 2, {}, true, true, true, true, -3, true, true, 2)", "MouseEvent"},
    {"TouchEvent", R"("t")",
     R"([TouchEvent type="t" bubbles=true cancelable=false eventPhase=2 touchPointID=0 isPrimaryTouchPoint=false localX=NaN localY=NaN )"
     R"(stageX=NaN stageY=NaN sizeX=NaN sizeY=NaN pressure=NaN relatedObject=null ctrlKey=false altKey=false shiftKey=false )"
     R"(commandKey=false controlKey=false timestamp=NaN touchIntent="unknown" isTouchPointCanceled=false])",
     R"("t", false, true, 4, true, 1, 2, 3, 4, 0.5, {}, true, true, true, true, true, 99, "pen", null, true)", "TouchEvent"},
    {"GestureEvent", R"("t")",
     R"([GestureEvent type="t" bubbles=true cancelable=false phase=null localX=0 localY=0 stageX=0 stageY=0 ctrlKey=false altKey=false )"
     R"(shiftKey=false commandKey=false controlKey=false])",
     R"("t", false, true, "begin", 3, 4, true, true, true, true, true)", "GestureEvent"},
    {"TransformGestureEvent", R"("t")",
     R"([TransformGestureEvent type="t" bubbles=true cancelable=false phase=null localX=0 localY=0 stageX=0 stageY=0 scaleX=1 scaleY=1 )"
     R"(rotation=0 offsetX=0 offsetY=0 ctrlKey=false altKey=false shiftKey=false commandKey=false controlKey=false])",
     R"("t", false, false, "update", 1, 2, 3, 4, 5, 6, 7, true, false, true, false, true)", "TransformGestureEvent"},
    {"PressAndTapGestureEvent", R"("t")",
     R"([PressAndTapGestureEvent type="t" bubbles=true cancelable=false phase=null localX=0 localY=0 tapLocalX=0 tapLocalY=0 )"
     R"(ctrlKey=false altKey=false shiftKey=false commandKey=false controlKey=false])",
     R"("t", false, false, "end", 1, 2, 3, 4, true, true, false, false, true)", "PressAndTapGestureEvent"},
    {"ScreenMouseEvent", R"("t")",
     R"([ScreenMouseEvent type="t" bubbles=false cancelable=false screenX=NaN screenY=NaN ctrlKey=false altKey=false shiftKey=false )"
     R"(buttonDown=false commandKey=false controlKey=false])",
     R"("t", true, true, 7, 8, true, false, true, true, false, true)", "ScreenMouseEvent"},
    {"NativeDragEvent", R"("t")",
     R"([NativeDragEvent type="t" bubbles=false cancelable=true localX=NaN localY=NaN stageX=NaN stageY=NaN relatedObject=null )"
     R"(clipboard=null allowedActions=null dropAction=null controlKey=false altKey=false shiftKey=false commandKey=false])",
     R"("nativeDragDrop", true, false, 1, 2, {}, {}, {}, "move", true, true, true, true)", "NativeDragEvent"},
    {"KeyboardEvent", R"("t")",
     R"([KeyboardEvent type="t" bubbles=true cancelable=false eventPhase=2 charCode=0 keyCode=0 keyLocation=0 ctrlKey=false altKey=false )"
     R"(shiftKey=false controlKey=false commandKey=false])",
     R"("t", false, true, 97, 65, 3, true, true, true, true, true)", "KeyboardEvent"},
    {"FocusEvent", R"("t")", R"([FocusEvent type="t" bubbles=true cancelable=false eventPhase=2 relatedObject=null shiftKey=false keyCode=0 direction="none"])",
     R"("t", false, true, {}, true, 9, "top")", "FocusEvent"},
    {"SoftKeyboardEvent", R"("t", false, false, null, "contentTriggered")", E3("SoftKeyboardEvent", R"( relatedObject=null triggerType="contentTriggered")"),
     R"("t", true, true, {}, "userTriggered")", "SoftKeyboardEvent"},
    {"IMEEvent", R"("t")", E4("IMEEvent", R"( text="" imeClient=null)"), R"("t", true, false, "kana", {})", "IMEEvent"},
    {"AccelerometerEvent", R"("t")", E3("AccelerometerEvent", " timestamp=0 accelerationX=0 accelerationY=0 accelerationZ=0"),
     R"("t", false, false, 5, 1, 2, 3)", "AccelerometerEvent"},
    {"GeolocationEvent", R"("t")",
     E3("GeolocationEvent", " latitude=0 longitude=0 altitude=0 horizontalAccuracy=0 verticalAccuracy=0 speed=0 heading=0 timestamp=0"),
     R"("t", false, false, 1, 2, 3, 4, 5, 6, 7, 8)", "GeolocationEvent"},
    {"GameInputEvent", R"("t")", AS_EVENT, R"("t", false, false, {})", "Event"},
};

#undef E4
#undef E3
#undef AS_EVENT

// Hands back the outcome unchecked, for the places that need its text for a later comparison or
// that expect an error.
qorex::tvxrun::Outcome run(qorex::tvxprobe::Prober& prober, const std::string& text) { return prober.evaluate(text); }

// Checks kind and text separately, since an error also has a text. Both are non-fatal, so one
// wrong expression does not stop the rows after it.
void expectReturned(qorex::tvxprobe::Prober& prober, const std::string& text, const std::string& expected)
{
    qorex::tvxrun::Outcome outcome = prober.evaluate(text);
    // The outcome's text is added here because for a raised error it names the error, which a
    // mismatch of kinds alone would not show.
    EXPECT_EQ(outcome.kind, Kind::Returned) << text << "\n" << outcome.text;
    EXPECT_EQ(outcome.text, expected) << text;
}

// Each row goes through the same steps: the default text, the class of the clone, the clone's
// printed values if it keeps its class, the named field if there is one, and last the error for a
// null type. The events are built directly in script and never dispatched, so the eventPhase=2 in
// the expected texts is the value a new event reports.
TEST(EventClassTable, DefaultsCloneAndNullType)
{
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {}};
    for (const ClassCase& c : kClasses) {
        // Adds the class name to each failure in this pass, including those reported from inside
        // expectReturned.
        SCOPED_TRACE(c.name);
        std::string cls = std::string("zolvo.events.") + c.name;
        // For ActivityEvent this evaluates new zolvo.events.ActivityEvent("t").toString() and
        // compares the result with the whole expected text.
        expectReturned(prober, "new " + cls + "(" + c.defaults + ").toString()", c.printed);
        // This is source text, not an event: every expression built from it constructs a new one.
        // The original and the clone compared below therefore come from separate constructions
        // with the same arguments.
        std::string made = "new " + cls + "(" + c.args + ")";
        // The constructor property tells the class of the object that clone made. For
        // StageVideoEvent the expected text is [class Event], for SQLEvent [class SQLEvent].
        expectReturned(prober, made + ".clone().constructor", std::string("[class ") + c.cloneClass + "]");
        // A clone of its own class prints the same fields with the same values.
        if (std::string(c.cloneClass) == c.name) {
            // The original's own output is the reference for the clone, so the table need not hold
            // a second long text for the non-default values.
            qorex::tvxrun::Outcome original = run(prober, made + ".toString()");
            // A fatal check, unlike the others: it ends the whole test, leaving the later rows
            // unchecked, because without a printed original there is nothing to compare the clone
            // with.
            ASSERT_EQ(original.kind, Kind::Returned) << original.text;
            // If the arguments printed like the defaults, a clone that dropped everything but the
            // type would pass the comparison below. Rows with a field are let off, because some of
            // them do print alike: InvokeEvent built with reason "login" still gives the plain
            // Event text.
            if (!c.field) {
                EXPECT_NE(original.text, c.printed);   // the arguments are not the defaults
            }
            expectReturned(prober, made + ".clone().toString()", original.text);
        }
        // For NetStatusEvent the expression ends in .clone().info.code and must return x, which
        // shows that the clone's info still leads to the value passed in.
        if (c.field)
            expectReturned(prober, made + ".clone()." + c.field, c.fieldValue);
        // Dropping the three characters of "t" keeps the remaining arguments. A lone "t" becomes
        // (null), while SoftKeyboardEvent gets (null, false, false, null, "contentTriggered"). The
        // other arguments stay as in the default construction that worked above, so the null type
        // is the only difference.
        qorex::tvxrun::Outcome nullType = run(prober, "new " + cls + "(null" + std::string(c.defaults).substr(3) + ")");
        EXPECT_EQ(nullType.kind, Kind::Raised) << nullType.text;
        // The exact number matters as well as the kind, because a wrong argument count or a
        // misspelled class would raise an error too.
        EXPECT_EQ(nullType.text, "TypeError #2007");
    }
}

// One expression with the outcome it must have. For Returned the text is the value as a string, so
// null, false and NaN are written as words; for Raised it is the error class and number, as in
// TypeError #1009.
struct Probe {
    const char* expression;
    Kind kind;
    const char* text;
};

// Each call builds a prober of its own and runs the probes in the order listed. The checks are
// non-fatal, so all probes run even after a mismatch, and the expression in the message tells
// which one failed.
void expectOutcomes(std::initializer_list<Probe> probes)
{
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {}};
    for (const Probe& p : probes) {
        qorex::tvxrun::Outcome outcome = prober.evaluate(p.expression);
        EXPECT_EQ(outcome.kind, p.kind) << p.expression << "\n" << outcome.text;
        EXPECT_EQ(outcome.text, p.text) << p.expression;
    }
}

// Covers what the table's fixed steps cannot express: constructors that take no type, properties
// missing from the printed text, values worked out from other arguments, and constants. Expected
// errors are part of it. HTMLUncaughtScriptExceptionEvent raises #1009 for null and #1010 for
// undefined, yet accepts the number 5; a stackTrace of 3 raises #1034, an array is kept, and a
// missing one reads as null.
TEST(EventClassTable, DeviatingClasses)
{
    // Arguments go by position, so long calls need counting. In the KeyboardEvent probe with
    // eleven arguments, the four false values are ctrlKey, altKey, shiftKey and controlKey, and
    // the last true is commandKey. In the NativeDragEvent probes the tenth argument is controlKey,
    // which reads true while ctrlKey stays false. Stage coordinates depend on which local ones
    // were given: MouseEvent with 10 and 20 but no target gives 0 for both, and with only 10 its
    // stageY stays NaN.
    expectOutcomes({
        // Built from the thrown value alone, with its own type constant.
        {"new zolvo.events.HTMLUncaughtScriptExceptionEvent(null)", Kind::Raised, "TypeError #1009"},
        {"new zolvo.events.HTMLUncaughtScriptExceptionEvent(undefined)", Kind::Raised, "TypeError #1010"},
        {"new zolvo.events.HTMLUncaughtScriptExceptionEvent({stackTrace: 3})", Kind::Raised, "TypeError #1034"},
        {"new zolvo.events.HTMLUncaughtScriptExceptionEvent({stackTrace: [\"a\", \"b\"]}).stackTrace", Kind::Returned, "a,b"},
        {"new zolvo.events.HTMLUncaughtScriptExceptionEvent({}).stackTrace", Kind::Returned, "null"},
        {"new zolvo.events.HTMLUncaughtScriptExceptionEvent(5).toString()", Kind::Returned,
         R"([Event type="uncaughtScriptException" bubbles=false cancelable=true eventPhase=2])"},
        {"new zolvo.events.HTMLUncaughtScriptExceptionEvent({n: 4}).clone().exceptionValue.n", Kind::Returned, "4"},
        {"new zolvo.events.HTMLUncaughtScriptExceptionEvent(1).clone().constructor", Kind::Returned,
         "[class HTMLUncaughtScriptExceptionEvent]"},
        {"zolvo.events.HTMLUncaughtScriptExceptionEvent.UNCAUGHT_SCRIPT_EXCEPTION", Kind::Returned, "uncaughtScriptException"},
        // Uncaught errors: its own defaults, no error in the text.
        {"new zolvo.events.UncaughtErrorEvent().toString()", Kind::Returned,
         R"([UncaughtErrorEvent type="uncaughtError" bubbles=true cancelable=true eventPhase=2])"},
        {"new zolvo.events.UncaughtErrorEvent().error", Kind::Returned, "null"},
        {"new zolvo.events.UncaughtErrorEvent().text", Kind::Returned, ""},
        {"new zolvo.events.UncaughtErrorEvent().errorID", Kind::Returned, "0"},
        {"new zolvo.events.UncaughtErrorEvent(\"u\", false, false, \"thrown\").clone().error", Kind::Returned, "thrown"},
        // SQL errors take their text and id from the error.
        {"new zolvo.events.SQLErrorEvent(\"e\").text", Kind::Returned, ""},
        {"new zolvo.events.SQLErrorEvent(\"e\").errorID", Kind::Returned, "0"},
        {"new zolvo.events.SQLErrorEvent(\"e\", false, false, {message: \"locked\", errorID: 3119}).text", Kind::Returned, "locked"},
        {"new zolvo.events.SQLErrorEvent(\"e\", false, false, {message: \"locked\", errorID: 3119}).errorID", Kind::Returned, "3119"},
        {"new zolvo.events.AsyncErrorEvent(\"a\").errorID", Kind::Returned, "0"},
        // DataEvent's data is the inherited text.
        {"new zolvo.events.DataEvent(\"d\", false, false, \"x\").text", Kind::Returned, "x"},
        // HTTP status: headers start empty, the URL unset.
        {"new zolvo.events.HTTPStatusEvent(\"h\").responseHeaders.length", Kind::Returned, "0"},
        {"new zolvo.events.HTTPStatusEvent(\"h\", false, false, 301, true).clone().redirected", Kind::Returned, "true"},
        // Defaults that are not false, 0 or null.
        {"new zolvo.events.NativeProcessExitEvent(\"x\").exitCode", Kind::Returned, "NaN"},
        {"new zolvo.events.InvokeEvent(\"i\").reason", Kind::Returned, "standard"},
        {"new zolvo.events.StageVideoEvent(\"v\", false, false, \"software\").codecInfo", Kind::Returned, "null"},
        {"new zolvo.events.StageVideoEvent(\"v\", false, false, \"software\").status", Kind::Returned, "software"},
        // Stage coordinates: NaN without a position, 0 without a target.
        {"new zolvo.events.MouseEvent(\"m\").stageX", Kind::Returned, "NaN"},
        {"new zolvo.events.MouseEvent(\"m\", true, false, 10, 20).stageX", Kind::Returned, "0"},
        {"new zolvo.events.MouseEvent(\"m\", true, false, 10, 20).stageY", Kind::Returned, "0"},
        {"new zolvo.events.MouseEvent(\"m\", true, false, 10).stageY", Kind::Returned, "NaN"},
        {"new zolvo.events.TouchEvent(\"t\").stageY", Kind::Returned, "NaN"},
        {"new zolvo.events.PressAndTapGestureEvent(\"p\", true, false, null, 0, 0, 5, 6).tapStageX", Kind::Returned, "0"},
        {"new zolvo.events.ScreenMouseEvent(\"s\", false, false, 300, 400).localX", Kind::Returned, "0"},
        {"new zolvo.events.ScreenMouseEvent(\"s\", false, false, 300, 400).clickCount", Kind::Returned, "0"},
        // A drag's button is down but while dropping or completing; ctrlKey stays false.
        {"new zolvo.events.NativeDragEvent(\"nativeDragOver\").buttonDown", Kind::Returned, "true"},
        {"new zolvo.events.NativeDragEvent(\"nativeDragDrop\").buttonDown", Kind::Returned, "false"},
        {"new zolvo.events.NativeDragEvent(\"nativeDragComplete\").buttonDown", Kind::Returned, "false"},
        {"new zolvo.events.NativeDragEvent(\"nativeDragOver\", false, true, 0, 0, null, null, null, null, true).ctrlKey", Kind::Returned, "false"},
        {"new zolvo.events.NativeDragEvent(\"nativeDragOver\", false, true, 0, 0, null, null, null, null, true).controlKey", Kind::Returned, "true"},
        // Keyboard state goes through the setters into the native half.
        {"new zolvo.events.KeyboardEvent(\"k\", true, false, 97, 65).charCode", Kind::Returned, "97"},
        {"new zolvo.events.KeyboardEvent(\"k\", true, false, 0, 0, 0, false, false, false, false, true).commandKey", Kind::Returned, "true"},
        // Samples: none without a byte array, null arrays refused.
        {"new zolvo.events.TouchEvent(\"t\").getSamples(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.events.TouchEvent(\"t\").setSamples(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.events.TouchEvent(\"t\").isToolButtonDown(0)", Kind::Returned, "false"},
        // Constant classes.
        {"zolvo.events.ThrottleType.RESUME", Kind::Returned, "resume"},
        {"zolvo.events.GesturePhase.ALL", Kind::Returned, "all"},
        {"zolvo.events.TouchEventIntent.ERASER", Kind::Returned, "eraser"},
        {"zolvo.events.SoftKeyboardTrigger.USER_TRIGGERED", Kind::Returned, "userTriggered"},
        {"zolvo.ui.KeyLocation.NUM_PAD", Kind::Returned, "3"},
        {"zolvo.ui.MultitouchInputMode.TOUCH_POINT", Kind::Returned, "touchPoint"},
        {"zolvo.ui.KeyboardType.KEYPAD", Kind::Returned, "keypad"},
        {"zolvo.ui.MouseCursor.HAND", Kind::Returned, "hand"},
        {"zolvo.events.ScreenMouseEvent.RIGHT_CLICK", Kind::Returned, "rightClick"},
        {"zolvo.events.IOErrorEvent.STANDARD_ERROR_IO_ERROR", Kind::Returned, "standardErrorIoError"},
        {"zolvo.events.SQLEvent.ROLLBACK_TO_SAVEPOINT", Kind::Returned, "rollbackToSavepoint"},
        {"zolvo.events.VideoEvent.RENDER_STATUS_ACCELERATED", Kind::Returned, "accelerated"},
    });
}

// Every member of the context-menu classes with odd arguments: nothing
// throws, getters answer their inert values, nothing written is kept.
TEST(EventClassTable, ContextMenusAreInert)
{
    // The expected texts keep null and undefined apart: addItemAt and getItemAt answer null, while
    // removeAllItems, hideBuiltInItems and display return undefined. Indexes such as "here", -5
    // and 1e300 must not raise an error. A caption passed to the constructor reads back as null,
    // both on the item and on its clone. The clones differ by class: ContextMenu gives another
    // menu, ContextMenuClipboardItems gives null, and a cloned ContextMenuItem prints as a
    // NativeMenuItem with empty fields.
    expectOutcomes({
        {"zolvo.ui.ContextMenu.isSupported", Kind::Returned, "false"},
        {"new zolvo.ui.ContextMenu().builtInItems", Kind::Returned, "[object ContextMenuBuiltInItems]"},
        {"new zolvo.ui.ContextMenu().clipboardItems", Kind::Returned, "[object ContextMenuClipboardItems]"},
        {"new zolvo.ui.ContextMenu().clipboardItems.selectAll", Kind::Returned, "false"},
        {"new zolvo.ui.ContextMenu().clone()", Kind::Returned, "[object ContextMenu]"},
        {"new zolvo.ui.ContextMenu().customItems", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenu().items", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenu().link", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenu().clipboardMenu", Kind::Returned, "false"},
        {"new zolvo.ui.ContextMenu().numItems", Kind::Returned, "0"},
        {"new zolvo.ui.ContextMenu().getItemIndex(null)", Kind::Returned, "-1"},
        {"new zolvo.ui.ContextMenu().getItemIndex({})", Kind::Returned, "-1"},
        {"new zolvo.ui.ContextMenu().addItemAt(\"item\", \"here\")", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenu().getItemAt(-5)", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenu().removeItemAt(1e300)", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenu().containsItem([1, 2])", Kind::Returned, "false"},
        {"new zolvo.ui.ContextMenu().configureCustomItems(5, \"x\", null, {})", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenu().hideBuiltInItems()", Kind::Returned, "undefined"},
        {"new zolvo.ui.ContextMenu().removeAllItems()", Kind::Returned, "undefined"},
        {"new zolvo.ui.ContextMenu().display(\"stage\", \"x\", {})", Kind::Returned, "undefined"},
        {"new zolvo.ui.ContextMenuItem(\"Copy\").caption", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenuItem(\"Copy\", true, false, true).separatorBefore", Kind::Returned, "false"},
        {"new zolvo.ui.ContextMenuItem(\"Copy\", true, false, true).visible", Kind::Returned, "false"},
        {"new zolvo.ui.ContextMenuItem(5).clone()", Kind::Returned,
         "[NativeMenuItem label=null keyEquivalent=null keyEquivalentChar=0 keyEquivalentModifiers=null]"},
        {"new zolvo.ui.ContextMenuItem(\"Copy\").clone().caption", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenuItem(\"Copy\").label", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenuClipboardItems().clone()", Kind::Returned, "null"},
        {"new zolvo.ui.ContextMenuBuiltInItems().forwardAndBack", Kind::Returned, "false"},
        {"new zolvo.ui.ContextMenuBuiltInItems().print", Kind::Returned, "false"},
        {"new zolvo.ui.ContextMenuClipboardItems().paste", Kind::Returned, "false"},
        {"new zolvo.events.ContextMenuEvent(\"menuSelect\").bubbles", Kind::Returned, "false"},
        {"new zolvo.events.ContextMenuEvent(\"menuSelect\").isMouseTargetInaccessible", Kind::Returned, "false"},
        {"zolvo.events.ContextMenuEvent.MENU_ITEM_SELECT", Kind::Returned, "menuItemSelect"},
    });
}

} // namespace
} // namespace coreplayer::test
