// HelloApp: after Sprite's constructor, the console line "hello", the
// square at a random x (Math.random, so the run's seed decides it), the
// stage unscaled at the top left ("noScale", "TL"), and listeners on the
// application object and for each frame.
//
// Lines: "hello"; "invoke <reason> [<arguments joined by |>]"; "activate",
// "deactivate", "exiting", "suspend"; "frame <n>" every tenth frame (from 1);
// "mouseDown <x> <y>" and "mouseUp <x> <y>" at stage points.
//
// With the launch argument "sensors": "accelerometer supported <b> muted
// <b>" and "geolocation supported <b> muted <b>" at the invoke, then
// "accelerometer <timestamp> <x> <y> <z> at <getTimer>", "geolocation
// <timestamp> <latitude> <longitude> <altitude>" and "status <code>" for
// each event. "interval=N" asks the accelerometer for N ms.
//
// With "textinput": an input TextField of 200 x 30 pixels at (10, 200)
// ("maxchars=N" sets its maxChars, "multiline" makes it multi-line: its
// change lines show line breaks as "|" and end with " scrollV <n>";
// "unfocus=N" clears the stage's focus at frame N, after the line "focus
// cleared"), and
// the lines "change <text>",
// "keyDown <keyCode>", "keyUp <keyCode>" from the field and
// "<softKeyboard type> <triggerType>" from the stage.
//
// The application object: "lateinvoke=N" adds a second invoke listener N
// times at the fifth frame ("late listener at <getTimer>" before, "late
// listeners added" after), which writes "late invoke <reason> [<arguments>]
// target <is the application> at <getTimer>"; "network" listens for
// "networkChange" ("networkChange at <getTimer>"); "idle=A,B,..." sets
// idleThreshold to each value in turn
// ("idleThreshold A kept <read back>" or "idleThreshold A error <errorID>");
// "throwexiting" makes the "exiting" listener throw after its line;
// "inbackground" sets executeInBackground, so the player keeps running in
// the background and no "suspend" comes;
// "identity" writes "identity id <applicationID> publisher [<publisherID>]
// runtime <runtimeVersion> patch <runtimePatchLevel>" and "storage <the
// native path of File.applicationStorageDirectory>";
// "window" writes "stage window active <b> closed <b> same stage <b>" for
// the stage's native window, then makes a NativeWindow and writes "new
// window stage <stage> closed <b> active <b>" and "stage window kept <b>".
//
// With "nativeinput": a RadazEdad on the stage over stage pixels
// (10, 700, 300, 50), in "_sans" 32 pixels bold and amber, reading
// "native"; "secure" shows it as a password, "right" aligns it right,
// "fullscreen" makes the stage full screen without interaction,
// "nativefocus=N" gives it the focus (assignFocus) at frame N, after the
// line "native focus". Its
// "change" events write "change <text>" as the input field's do, its
// soft-keyboard events "<type> <triggerType>".
//
// "sharedobject" keeps a value in the local shared object "hello" and
// writes "shared object flush <flush's answer>".
//
// A "notification" invoke also writes "notification payload <key>=<value>
// ..." of the object it carries, its keys sorted.
//
// "exit=N" writes "exit N" and asks the application to exit with N.
//
// "windowevents" listens for the stage window's "closing" and "close"
// ("window <type> cancelable <b> closed <b>"); "closewindow" does too and
// asks it to close ("close requested closed <b> active <b>"); "keepopen" makes the "exiting"
// listener prevent the exit ("exiting prevented").
//
// "drag" writes "drag supported <b> dropAction <action> dragging <b>
// initiator <initiator>" after setting dropAction to "copy" and asking for
// a drag of the document.
//
// The stage's "resize" and the application's "status" events that come
// before the first invoke are kept; "startevents" writes them as "start
// events <type>[ <code> <level>] ... directory <the invoke's current
// directory>".
//
// "gestures" sets Multitouch.inputMode to "gesture" and writes a line for
// each gesture event the stage hears: "<type> <phase> <stageX> <stageY>",
// then for the transform gestures " scale <scaleX> <scaleY> rotation
// <rotation> offset <offsetX> <offsetY>".
//
// "orientation" writes a line for the stage's "orientationChanging",
// "orientationChange" and "resize": "<type> <before> <after> stage <width>
// <height> <orientation>" (the two orientations empty for "resize");
// "autoorients" sets the stage's autoOrients, "preventturns" prevents each
// "orientationChanging" (" prevented" ends its line) and "turnto=NAME"
// asks the stage for that orientation at the invoke.
//
// "touches" sets Multitouch.inputMode to "touchPoint", enables the stage's
// double clicks and writes "<type> <touchPointID> <stageX> <stageY>" (with
// " primary" for the primary point) for each touch event the stage hears,
// and "doubleClick <x> <y>" as the mouse lines.
//
// "cameraroll" saves a 64 x 48 BitmapData into the camera roll, then
// browses it twice, writing "cameraroll <type>" for each of its events
// ("cameraroll error <errorID>", "cameraroll select <mediaType>").
//
// "store=NAME:TEXT" keeps TEXT (UTF-8) as the encrypted local store's item
// NAME ("store NAME set", or "store NAME error <errorID>"); "store=NAME"
// writes "store NAME <the item's text>" or "store NAME null".

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/hello/classes/HelloApp.h"
#include "scriptblocks/hello/HelloScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/events/event/EventObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/AccelerometerIds.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/CameraRollIds.h"
#include "scriptblocks/player/ids/EncryptedLocalStoreIds.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "scriptblocks/player/ids/GeolocationIds.h"
#include "scriptblocks/player/ids/MultitouchIds.h"
#include "scriptblocks/player/ids/NativeApplicationIds.h"
#include "scriptblocks/player/ids/NativeDragManagerIds.h"
#include "scriptblocks/player/ids/NativeWindowIds.h"
#include "scriptblocks/player/ids/NativeWindowInitOptionsIds.h"
#include "scriptblocks/player/ids/RadazEdadIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "scriptblocks/player/ids/SharedObjectIds.h"
#include "scriptblocks/player/ids/TextFieldIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"
#include "vm/exec/script/ScriptTry.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qorex::scriptblocks::hello {

namespace {

constinit script::Literal kNativeApplication {"nativeApplication"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kReason {"reason"};
constinit script::Literal kArguments {"arguments"};
constinit script::Literal kJoin {"join"};
constinit script::Literal kRandom {"random"};
constinit script::Literal kX {"x"};
constinit script::Literal kType {"type"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kStageX {"stageX"};
constinit script::Literal kStageY {"stageY"};
constinit script::Literal kIsSupported {"isSupported"};
constinit script::Literal kMuted {"muted"};
constinit script::Literal kSetRequestedUpdateInterval {"setRequestedUpdateInterval"};
constinit script::Literal kTimestamp {"timestamp"};
constinit script::Literal kCode {"code"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kAccelerationX {"accelerationX"};
constinit script::Literal kAccelerationY {"accelerationY"};
constinit script::Literal kAccelerationZ {"accelerationZ"};
constinit script::Literal kLatitude {"latitude"};
constinit script::Literal kLongitude {"longitude"};
constinit script::Literal kAltitude {"altitude"};
constinit script::Literal kY {"y"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kText {"text"};
constinit script::Literal kMaxChars {"maxChars"};
constinit script::Literal kViewPort {"viewPort"};
constinit script::Literal kFontSize {"fontSize"};
constinit script::Literal kFontWeight {"fontWeight"};
constinit script::Literal kFontFamily {"fontFamily"};
constinit script::Literal kColor {"color"};
constinit script::Literal kDisplayAsPassword {"displayAsPassword"};
constinit script::Literal kTextAlign {"textAlign"};
constinit script::Literal kVisible {"visible"};
constinit script::Literal kDisplayState {"displayState"};
constinit script::Literal kScaleMode {"scaleMode"};
constinit script::Literal kFocus {"focus"};
constinit script::Literal kAssignFocus {"assignFocus"};
constinit script::Literal kAlign {"align"};
constinit script::Literal kMultiline {"multiline"};
constinit script::Literal kScrollV {"scrollV"};
constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kKeyCode {"keyCode"};
constinit script::Literal kTriggerType {"triggerType"};
constinit script::Literal kIdleThreshold {"idleThreshold"};
constinit script::Literal kExecuteInBackground {"executeInBackground"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kNativeWindow {"nativeWindow"};
constinit script::Literal kActive {"active"};
constinit script::Literal kClosed {"closed"};
constinit script::Literal kAddBitmapData {"addBitmapData"};
constinit script::Literal kBrowseForImage {"browseForImage"};
constinit script::Literal kData {"data"};
constinit script::Literal kMediaType {"mediaType"};
constinit script::Literal kCancelable {"cancelable"};
constinit script::Literal kLevel {"level"};
constinit script::Literal kCurrentDirectory {"currentDirectory"};
constinit script::Literal kNativePath {"nativePath"};
constinit script::Literal kClose {"close"};
constinit script::Literal kExit {"exit"};
constinit script::Literal kGetLocal {"getLocal"};
constinit script::Literal kFlush {"flush"};
constinit script::Literal kSetProperty {"setProperty"};
constinit script::Literal kPreventDefault {"preventDefault"};
constinit script::Literal kBeforeOrientation {"beforeOrientation"};
constinit script::Literal kAfterOrientation {"afterOrientation"};
constinit script::Literal kStageWidth {"stageWidth"};
constinit script::Literal kStageHeight {"stageHeight"};
constinit script::Literal kOrientation {"orientation"};
constinit script::Literal kAutoOrients {"autoOrients"};
constinit script::Literal kSetOrientation {"setOrientation"};
constinit script::Literal kDropAction {"dropAction"};
constinit script::Literal kIsDragging {"isDragging"};
constinit script::Literal kDragInitiator {"dragInitiator"};
constinit script::Literal kDoDrag {"doDrag"};
constinit script::Literal kInputMode {"inputMode"};
constinit script::Literal kPhase {"phase"};
constinit script::Literal kTouchPointID {"touchPointID"};
constinit script::Literal kIsPrimaryTouchPoint {"isPrimaryTouchPoint"};
constinit script::Literal kDoubleClickEnabled {"doubleClickEnabled"};
constinit script::Literal kScaleX {"scaleX"};
constinit script::Literal kScaleY {"scaleY"};
constinit script::Literal kRotation {"rotation"};
constinit script::Literal kOffsetX {"offsetX"};
constinit script::Literal kOffsetY {"offsetY"};
constinit script::Literal kApplicationID {"applicationID"};
constinit script::Literal kPublisherID {"publisherID"};
constinit script::Literal kRuntimeVersion {"runtimeVersion"};
constinit script::Literal kRuntimePatchLevel {"runtimePatchLevel"};
constinit script::Literal kApplicationStorageDirectory {"applicationStorageDirectory"};
constinit script::Literal kSetItem {"setItem"};
constinit script::Literal kGetItem {"getItem"};
constinit script::Literal kWriteUTFBytes {"writeUTFBytes"};
constinit script::Literal kReadUTFBytes {"readUTFBytes"};
constinit script::Literal kLength {"length"};
constinit script::Literal kBounds {"bounds"};
constinit script::Literal kActivate {"activate"};
constinit script::Literal kGraphics {"graphics"};
constinit script::Literal kBeginFill {"beginFill"};
constinit script::Literal kDrawRect {"drawRect"};
constinit script::Literal kRenderMode {"renderMode"};
constinit script::Literal kTitle {"title"};

Atom textAtom(script::Env env, const char* utf8)
{
    return script::toAtom(env, env.core()->strings().newStringUTF8(utf8));
}

void writeLine(OxmObject* self, const std::string& line)
{
    coreplayer::DisplayObject::cast(self)->playerCore()->consoleWriteLine(line);
}

// getTimer() as text.
std::string timerText(script::Env env, OxmObject* self)
{
    Atom getTimer = coreplayer::DisplayObject::cast(self)->playerToplevel()->getDefinitionInCurrentDomain(
        env.core()->strings().internStringLatin1("zolvo.utils.getTimer"));
    return script::utf8Text(env, script::callFunction(env, getTimer, kNullObjectAtom));
}

Atom application(script::Env env, OxmObject* self)
{
    ClassClosure* cls = coreplayer::DisplayObject::cast(self)->playerToplevel()->playerClass(scriptblocks::player::classes::NativeApplication::id);
    return script::getProperty(env, cls->atom(), kNativeApplication);
}

// "idle=A,B,...": each value through idleThreshold's setter.
void setIdleThresholds(script::Env env, OxmObject* self, const std::string& values)
{
    Atom app = application(env, self);
    for (size_t start = 0; start < values.size();) {
        const size_t end = std::min(values.find(',', start), values.size());
        const std::string value = values.substr(start, end - start);
        start = end + 1;
        std::string line = "idleThreshold " + value;
        script::tryCatch(env, [&] {
            script::setProperty(env, app, kIdleThreshold, script::toAtom(env, std::stod(value)));
            line += " kept " + script::utf8Text(env, script::getProperty(env, app, kIdleThreshold));
        }, {{BuiltinClassId::Error, [&](Atom error) { line += " error " + script::utf8Text(env, script::getProperty(env, error, kErrorID)); }}});
        writeLine(self, line);
    }
}

std::string field(script::Env env, OxmObject* event, const script::Literal& name)
{
    return script::utf8Text(env, script::getProperty(env, event->atom(), name));
}

// An invoke event's arguments joined by "|" (null ones as empty).
std::string invokeArguments(script::Env env, OxmObject* event)
{
    Atom arguments = script::getProperty(env, event->atom(), kArguments);
    return isObjectAtom(arguments) ? script::utf8Text(env, script::callProperty(env, arguments, kJoin, {textAtom(env, "|")})) : std::string();
}

// Makes one of the player's sensor classes, reports it and listens to it.
OxmObject* listenTo(script::Env env, OxmObject* self, uint32_t classId, const char* name)
{
    ClassClosure* cls = coreplayer::DisplayObject::cast(self)->playerToplevel()->playerClass(classId);
    auto* sensor = atomPointer<OxmObject>(script::construct(env, cls->atom()));
    writeLine(self, std::string(name) + " supported " + script::utf8Text(env, script::getProperty(env, cls->atom(), kIsSupported)) + " muted "
        + script::utf8Text(env, script::getProperty(env, sensor->atom(), kMuted)));
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onSensor);
    for (const char* type : { "update", "status" })
        script::callProperty(env, sensor->atom(), kAddEventListener, { textAtom(env, type), listener });
    return sensor;
}

// The keys and values of the object a "notification" invoke carries.
std::string payloadText(script::Env env, OxmObject* event)
{
    Atom arguments = script::getProperty(env, event->atom(), kArguments);
    OxmObject* list = isObjectAtom(arguments) ? atomPointer<OxmObject>(arguments) : nullptr;
    Atom payload = list && list->getLengthProperty() == 1 ? list->getUintProperty(0) : kUndefinedAtom;
    if (!isObjectAtom(payload) || isNullOrUndefinedAtom(payload))
        return "none";
    OxmObject* object = atomPointer<OxmObject>(payload);
    std::vector<std::string> pairs;
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i))
        pairs.push_back(script::utf8Text(env, object->nextName(i)) + "=" + script::utf8Text(env, object->nextValue(i)));
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const std::string& pair : pairs)
        out += (out.empty() ? "" : " ") + pair;
    return out;
}

void startSensors(script::Env env, OxmObject* self, const std::vector<std::string>& arguments)
{
    OxmObject* accelerometer = listenTo(env, self, scriptblocks::player::classes::Accelerometer::id, "accelerometer");
    HelloAppSlots::set_accelerometer(self, accelerometer->atom());
    HelloAppSlots::set_geolocation(self, listenTo(env, self, scriptblocks::player::classes::Geolocation::id, "geolocation")->atom());
    for (const std::string& argument : arguments) {
        if (argument.rfind("interval=", 0) == 0)
            script::callProperty(env, accelerometer->atom(), kSetRequestedUpdateInterval,
                { script::toAtom(env, std::stod(argument.substr(9))) });
    }
}
void startTextInput(script::Env env, OxmObject* self, const std::vector<std::string>& arguments)
{
    ClassClosure* cls = coreplayer::DisplayObject::cast(self)->playerToplevel()->playerClass(scriptblocks::player::classes::TextField::id);
    Atom field = script::construct(env, cls->atom());
    const std::pair<const script::Literal*, double> places[] = {{&kX, 10}, {&kY, 200}, {&kWidth, 200}, {&kHeight, 30}};
    for (auto [name, value] : places)
        script::setProperty(env, field, *name, script::toAtom(env, value));
    script::setProperty(env, field, kType, textAtom(env, "input"));
    for (const std::string& argument : arguments) {
        if (argument.rfind("maxchars=", 0) == 0)
            script::setProperty(env, field, kMaxChars, script::toAtom(env, std::stod(argument.substr(9))));
        else if (argument == "multiline")
            script::setProperty(env, field, kMultiline, kTrueAtom);
        else if (argument.rfind("unfocus=", 0) == 0)
            HelloAppSlots::set_unfocusAt(self, std::stoi(argument.substr(8)));
    }
    script::callProperty(env, self->atom(), kAddChild, {field});
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onTextInput);
    for (const char* type : {"change", "keyDown", "keyUp"})
        script::callProperty(env, field, kAddEventListener, {textAtom(env, type), listener});
    Atom stage = script::getProperty(env, self->atom(), kStage);
    for (const char* type : {"softKeyboardActivating", "softKeyboardActivate", "softKeyboardDeactivate"})
        script::callProperty(env, stage, kAddEventListener, {textAtom(env, type), listener});
}

// The platform's text input over the stage.
void startNativeInput(script::Env env, OxmObject* self, const std::vector<std::string>& arguments)
{
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    Atom edad = script::construct(env, top->playerClass(scriptblocks::player::classes::RadazEdad::id)->atom());
    Atom place = script::construct(env, top->playerClass(scriptblocks::player::classes::Rectangle::id)->atom(),
                                   {script::toAtom(env, 10.0), script::toAtom(env, 700.0), script::toAtom(env, 300.0), script::toAtom(env, 50.0)});
    script::setProperty(env, edad, kViewPort, place);
    script::setProperty(env, edad, kFontFamily, textAtom(env, "_sans"));
    script::setProperty(env, edad, kFontSize, script::toAtom(env, 32.0));
    script::setProperty(env, edad, kFontWeight, textAtom(env, "bold"));
    script::setProperty(env, edad, kColor, script::toAtom(env, double(0xffd23c)));
    script::setProperty(env, edad, kText, textAtom(env, "native"));
    // Content before version 14 makes it hidden.
    script::setProperty(env, edad, kVisible, kTrueAtom);
    for (const std::string& argument : arguments) {
        if (argument == "secure")
            script::setProperty(env, edad, kDisplayAsPassword, kTrueAtom);
        else if (argument == "right")
            script::setProperty(env, edad, kTextAlign, textAtom(env, "right"));
        else if (argument == "fullscreen")
            script::setProperty(env, script::getProperty(env, self->atom(), kStage), kDisplayState, textAtom(env, "fullScreen"));
        else if (argument.rfind("nativefocus=", 0) == 0)
            HelloAppSlots::set_nativeFocusAt(self, std::stoi(argument.substr(12)));
    }
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onTextInput);
    for (const char* type : {"change", "softKeyboardActivate", "softKeyboardDeactivate"})
        script::callProperty(env, edad, kAddEventListener, {textAtom(env, type), listener});
    script::setProperty(env, edad, kStage, script::getProperty(env, self->atom(), kStage));
    HelloAppSlots::set_nativeInput(self, edad);
}

// The stage's window, and a window made by the content, which stays apart.
void reportWindows(script::Env env, OxmObject* self)
{
    Atom stage = script::getProperty(env, self->atom(), kStage);
    Atom window = script::getProperty(env, stage, kNativeWindow);
    if (!isObjectAtom(window)) {
        writeLine(self, "stage window none");
        return;
    }
    writeLine(self, "stage window active " + script::utf8Text(env, script::getProperty(env, window, kActive)) + " closed " +
                        script::utf8Text(env, script::getProperty(env, window, kClosed)) + " same stage " +
                        (script::getProperty(env, window, kStage) == stage ? "true" : "false"));
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    Atom options = script::construct(env, top->playerClass(scriptblocks::player::classes::NativeWindowInitOptions::id)->atom());
    Atom made = script::construct(env, top->playerClass(scriptblocks::player::classes::NativeWindow::id)->atom(), {options});
    writeLine(self, "new window stage " + script::utf8Text(env, script::getProperty(env, made, kStage)) + " closed " +
                        script::utf8Text(env, script::getProperty(env, made, kClosed)) + " active " + script::utf8Text(env, script::getProperty(env, made, kActive)));
    writeLine(self, std::string("stage window kept ") + (script::getProperty(env, stage, kNativeWindow) == window ? "true" : "false"));
}

// "secondwindow": a NativeWindow of the content's own, listened to
// ("window <type> ..." as the stage's window, its stage's "resize" as
// "second stage resize <w> <h>"): "second window stage other <b> closed
// <b> active <b> bounds <r> stage <w> <h>" as made, "second window active
// <b>" after activate(), "second window bounds <r> stage <w> <h>" after its
// bounds are set to 10, 20, 300 × 200, and after its width is set to 320
// and its x to 40; a blue 100 × 50 rectangle is drawn on its stage at 0, 0.
// "closesecond=N" closes it at frame N ("second close requested closed
// <b>"). "windowerrors" writes "window error <case> <id>" for a null
// options object and a "gpu" render mode.
Atom newSecondWindow(script::Env env, OxmObject* self, Atom options)
{
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    return script::construct(env, top->playerClass(scriptblocks::player::classes::NativeWindow::id)->atom(), {options});
}

Atom newWindowOptions(script::Env env, OxmObject* self)
{
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    return script::construct(env, top->playerClass(scriptblocks::player::classes::NativeWindowInitOptions::id)->atom());
}

std::string secondStageSize(script::Env env, Atom window)
{
    Atom stage = script::getProperty(env, window, kStage);
    return script::utf8Text(env, script::getProperty(env, stage, kStageWidth)) + " " + script::utf8Text(env, script::getProperty(env, stage, kStageHeight));
}

void openSecondWindow(script::Env env, OxmObject* self)
{
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    Atom window = newSecondWindow(env, self, newWindowOptions(env, self));
    HelloAppSlots::set_secondWindow(self, window);
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onWindow);
    for (const char* type : {"closing", "close", "activate", "deactivate"})
        script::callProperty(env, window, kAddEventListener, {textAtom(env, type), listener});
    Atom stage = script::getProperty(env, window, kStage);
    Atom mainStage = script::getProperty(env, self->atom(), kStage);
    script::callProperty(env, stage, kAddEventListener,
                         {textAtom(env, "resize"), script::getProperty(env, self->atom(), classes::HelloApp::names::onSecondStage)});
    auto text = [&](const script::Literal& name) { return script::utf8Text(env, script::getProperty(env, window, name)); };
    writeLine(self, std::string("second window stage other ") + (isObjectAtom(stage) && stage != mainStage ? "true" : "false") +
                        " closed " + text(kClosed) + " active " + text(kActive) + " bounds " + text(kBounds) + " stage " +
                        secondStageSize(env, window));
    script::callProperty(env, window, kActivate);
    writeLine(self, "second window active " + text(kActive));
    script::setProperty(env, window, kTitle, textAtom(env, "second"));
    Atom bounds = script::construct(env, top->playerClass(scriptblocks::player::classes::Rectangle::id)->atom(),
                                    {script::toAtom(env, 10.0), script::toAtom(env, 20.0), script::toAtom(env, 300.0), script::toAtom(env, 200.0)});
    script::setProperty(env, window, kBounds, bounds);
    writeLine(self, "second window bounds " + text(kBounds) + " stage " + secondStageSize(env, window));
    script::setProperty(env, window, kWidth, script::toAtom(env, 320.0));
    script::setProperty(env, window, kX, script::toAtom(env, 40.0));
    writeLine(self, "second window bounds " + text(kBounds) + " stage " + secondStageSize(env, window));
    Atom shape = script::construct(env, top->playerClass(scriptblocks::player::classes::Shape::id)->atom());
    Atom graphics = script::getProperty(env, shape, kGraphics);
    script::callProperty(env, graphics, kBeginFill, {script::toAtom(env, double(0x0000ff))});
    script::callProperty(env, graphics, kDrawRect,
                         {script::toAtom(env, 0.0), script::toAtom(env, 0.0), script::toAtom(env, 100.0), script::toAtom(env, 50.0)});
    script::callProperty(env, stage, kAddChild, {shape});
}

void closeSecondWindow(script::Env env, OxmObject* self)
{
    Atom window = HelloAppSlots::get_secondWindow(self);
    if (!isObjectAtom(window))
        return;
    script::callProperty(env, window, kClose);
    writeLine(self, "second close requested closed " + script::utf8Text(env, script::getProperty(env, window, kClosed)));
}

void tryWindowErrors(script::Env env, OxmObject* self)
{
    auto attempt = [&](const char* name, const std::function<void()>& body) {
        std::string line = std::string("window error ") + name;
        script::tryCatch(env, [&] {
            body();
            line += " none";
        }, {{BuiltinClassId::Error, [&](Atom error) { line += " " + script::utf8Text(env, script::getProperty(env, error, kErrorID)); }}});
        writeLine(self, line);
    };
    attempt("null options", [&] { (void)newSecondWindow(env, self, kNullObjectAtom); });
    attempt("gpu", [&] {
        Atom options = newWindowOptions(env, self);
        script::setProperty(env, options, kRenderMode, textAtom(env, "gpu"));
        (void)newSecondWindow(env, self, options);
    });
}

// "identity": the application object's identity and runtime, and the
// application's storage folder as File names it.
void reportIdentity(script::Env env, OxmObject* self)
{
    Atom app = application(env, self);
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    Atom file = top->playerClass(scriptblocks::player::classes::File::id)->atom();
    writeLine(self, "identity id " + script::utf8Text(env, script::getProperty(env, app, kApplicationID)) + " publisher [" +
                        script::utf8Text(env, script::getProperty(env, app, kPublisherID)) + "] runtime " +
                        script::utf8Text(env, script::getProperty(env, app, kRuntimeVersion)) + " patch " +
                        script::utf8Text(env, script::getProperty(env, app, kRuntimePatchLevel)));
    writeLine(self, "storage " + script::utf8Text(env, script::getProperty(env, script::getProperty(env, file, kApplicationStorageDirectory), kNativePath)));
}

// The stage's window, listened to.
Atom listenToWindow(script::Env env, OxmObject* self)
{
    Atom window = script::getProperty(env, script::getProperty(env, self->atom(), kStage), kNativeWindow);
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onWindow);
    for (const char* type : {"closing", "close"})
        script::callProperty(env, window, kAddEventListener, {textAtom(env, type), listener});
    return window;
}

// The stage's window, listened to, asked to close.
void closeWindow(script::Env env, OxmObject* self)
{
    Atom window = listenToWindow(env, self);
    script::callProperty(env, window, kClose);
    writeLine(self, "close requested closed " + script::utf8Text(env, script::getProperty(env, window, kClosed)) + " active " +
                        script::utf8Text(env, script::getProperty(env, window, kActive)));
}

// NativeDragManager's answers after a drop action and a drag were asked for.
void tryDrag(script::Env env, OxmObject* self)
{
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    Atom manager = top->playerClass(scriptblocks::player::classes::NativeDragManager::id)->atom();
    script::setProperty(env, manager, kDropAction, textAtom(env, "copy"));
    Atom clipboard = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::Object)->atom());
    script::callProperty(env, manager, kDoDrag, {self->atom(), clipboard});
    writeLine(self, "drag supported " + script::utf8Text(env, script::getProperty(env, manager, kIsSupported)) + " dropAction " +
                        script::utf8Text(env, script::getProperty(env, manager, kDropAction)) + " dragging " +
                        script::utf8Text(env, script::getProperty(env, manager, kIsDragging)) + " initiator " +
                        script::utf8Text(env, script::getProperty(env, manager, kDragInitiator)));
}

// "store=NAME:TEXT" sets the item, "store=NAME" reads it.
void useStore(script::Env env, OxmObject* self, const std::string& word)
{
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    const Atom store = top->playerClass(scriptblocks::player::classes::EncryptedLocalStore::id)->atom();
    const size_t colon = word.find(':');
    const std::string name = word.substr(0, colon);
    std::string line = "store " + name;
    script::tryCatch(env, [&] {
        if (colon != std::string::npos) {
            const Atom bytes = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)->atom(), {});
            script::callProperty(env, bytes, kWriteUTFBytes, {textAtom(env, word.substr(colon + 1).c_str())});
            script::callProperty(env, store, kSetItem, {textAtom(env, name.c_str()), bytes});
            line += " set";
            return;
        }
        const Atom item = script::callProperty(env, store, kGetItem, {textAtom(env, name.c_str())});
        if (isNullOrUndefinedAtom(item)) {
            line += " null";
            return;
        }
        const Atom text = script::callProperty(env, item, kReadUTFBytes, {script::getProperty(env, item, kLength)});
        line += " " + script::utf8Text(env, text);
    }, {{BuiltinClassId::Error, [&](Atom error) { line += " error " + script::utf8Text(env, script::getProperty(env, error, kErrorID)); }}});
    writeLine(self, line);
}

// A new CameraRoll, listened to, saves a bitmap.
void startCameraRoll(script::Env env, OxmObject* self)
{
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    Atom roll = script::construct(env, top->playerClass(scriptblocks::player::classes::CameraRoll::id)->atom());
    HelloAppSlots::set_cameraRoll(self, roll);
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onCameraRoll);
    for (const char* type : {"complete", "error", "select", "cancel"})
        script::callProperty(env, roll, kAddEventListener, {textAtom(env, type), listener});
    Atom bitmap = script::construct(env, top->playerClass(scriptblocks::player::classes::BitmapData::id)->atom(),
                                    {script::toAtom(env, 64), script::toAtom(env, 48), kFalseAtom, script::toAtom(env, 0x3366CC)});
    script::callProperty(env, roll, kAddBitmapData, {bitmap});
}

// Multitouch.inputMode set to 'mode'; the stage (an object only when there is one).
Atom stageInInputMode(script::Env env, OxmObject* self, const char* mode)
{
    auto* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    script::setProperty(env, top->playerClass(scriptblocks::player::classes::Multitouch::id)->atom(), kInputMode,
                        textAtom(env, mode));
    return script::getProperty(env, self->atom(), kStage);
}

// The gesture mode, and the stage's gesture events to onGesture.
void startGestures(script::Env env, OxmObject* self)
{
    Atom stage = stageInInputMode(env, self, "gesture");
    if (!isObjectAtom(stage))
        return;
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onGesture);
    for (const char* type : {"gestureZoom", "gestureRotate", "gesturePan", "gestureSwipe", "gestureTwoFingerTap"})
        script::callProperty(env, stage, kAddEventListener, {textAtom(env, type), listener});
}

// The orientation mode: the stage's events to onOrientation, then the
// stage's settings the words ask for.
void startOrientation(script::Env env, OxmObject* self, const std::vector<std::string>& words)
{
    Atom stage = script::getProperty(env, self->atom(), kStage);
    if (!isObjectAtom(stage))
        return;
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onOrientation);
    for (const char* type : {"orientationChanging", "orientationChange", "resize"})
        script::callProperty(env, stage, kAddEventListener, {textAtom(env, type), listener});
    for (const std::string& word : words) {
        if (word == "autoorients")
            script::setProperty(env, stage, kAutoOrients, kTrueAtom);
        else if (word == "preventturns")
            HelloAppSlots::set_preventsTurns(self, true);
        else if (word.rfind("turnto=", 0) == 0)
            script::callProperty(env, stage, kSetOrientation, {textAtom(env, word.substr(7).c_str())});
    }
}

// The touch-point mode, the stage's touch events to onTouch and its
// double clicks to onPointer.
void startTouches(script::Env env, OxmObject* self)
{
    Atom stage = stageInInputMode(env, self, "touchPoint");
    if (!isObjectAtom(stage))
        return;
    script::setProperty(env, stage, kDoubleClickEnabled, kTrueAtom);
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onTouch);
    for (const char* type : {"touchBegin", "touchMove", "touchEnd"})
        script::callProperty(env, stage, kAddEventListener, {textAtom(env, type), listener});
    script::callProperty(env, stage, kAddEventListener,
                         {textAtom(env, "doubleClick"), script::getProperty(env, self->atom(), classes::HelloApp::names::onPointer)});
}

} // namespace

void HelloAppBodies::onOrientation(script::Env env, OxmObject* self, OxmObject* event)
{
    const std::string type = field(env, event, kType);
    const Atom stageAtom = script::getProperty(env, self->atom(), kStage);
    auto* stage = isObjectAtom(stageAtom) ? atomPointer<OxmObject>(stageAtom) : nullptr;
    std::string line = type;
    line += type == "resize" ? " - -" : " " + field(env, event, kBeforeOrientation) + " " + field(env, event, kAfterOrientation);
    if (stage)
        line += " stage " + field(env, stage, kStageWidth) + " " + field(env, stage, kStageHeight) + " " + field(env, stage, kOrientation);
    if (type == "orientationChanging" && HelloAppSlots::get_preventsTurns(self)) {
        script::callProperty(env, event->atom(), kPreventDefault);
        line += " prevented";
    }
    writeLine(self, line);
}

void HelloAppBodies::onTouch(script::Env env, OxmObject* self, OxmObject* event)
{
    std::string line = field(env, event, kType) + " " + field(env, event, kTouchPointID) + " " + field(env, event, kStageX) + " " +
                       field(env, event, kStageY);
    if (script::getProperty(env, event->atom(), kIsPrimaryTouchPoint) == kTrueAtom)
        line += " primary";
    writeLine(self, line);
}

void HelloAppBodies::onGesture(script::Env env, OxmObject* self, OxmObject* event)
{
    const std::string type = field(env, event, kType);
    std::string line = type + " " + field(env, event, kPhase) + " " + field(env, event, kStageX) + " " + field(env, event, kStageY);
    if (type != "gestureTwoFingerTap")
        line += " scale " + field(env, event, kScaleX) + " " + field(env, event, kScaleY) + " rotation " + field(env, event, kRotation) +
                " offset " + field(env, event, kOffsetX) + " " + field(env, event, kOffsetY);
    writeLine(self, line);
}

void HelloAppBodies::onCameraRoll(script::Env env, OxmObject* self, OxmObject* event)
{
    const std::string type = field(env, event, kType);
    if (type == "error")
        writeLine(self, "cameraroll error " + field(env, event, kErrorID));
    else if (type == "select")
        writeLine(self, "cameraroll select " + script::utf8Text(env, script::getProperty(env, script::getProperty(env, event->atom(), kData), kMediaType)));
    else
        writeLine(self, "cameraroll " + type);
    const int32_t browses = HelloAppSlots::get_browses(self);
    if (browses < 2) {
        HelloAppSlots::set_browses(self, browses + 1);
        script::callProperty(env, HelloAppSlots::get_cameraRoll(self), kBrowseForImage);
    }
}

void HelloAppBodies::onStart(script::Env env, OxmObject* self, OxmObject* event)
{
    Atom kept = HelloAppSlots::get_startEvents(self);
    std::string text = isStringAtom(kept) ? script::utf8Text(env, kept) + " " : std::string();
    text += field(env, event, kType);
    if (field(env, event, kType) == "status")
        text += " " + field(env, event, kCode) + " " + field(env, event, kLevel);
    HelloAppSlots::set_startEvents(self, textAtom(env, text.c_str()));
}

void HelloAppBodies::onWindow(script::Env env, OxmObject* self, OxmObject* event)
{
    Atom window = script::getProperty(env, event->atom(), kTarget);
    writeLine(self, "window " + field(env, event, kType) + " cancelable " + field(env, event, kCancelable) + " closed " +
                        script::utf8Text(env, script::getProperty(env, window, kClosed)));
}

void HelloAppBodies::onSecondStage(script::Env env, OxmObject* self, OxmObject* event)
{
    Atom stage = script::getProperty(env, event->atom(), kTarget);
    writeLine(self, "second stage resize " + script::utf8Text(env, script::getProperty(env, stage, kStageWidth)) + " " +
                        script::utf8Text(env, script::getProperty(env, stage, kStageHeight)));
}

void HelloAppBodies::onTextInput(script::Env env, OxmObject* self, OxmObject* event)
{
    const std::string type = field(env, event, kType);
    Atom e = event->atom();
    if (type == "change") {
        Atom target = script::getProperty(env, e, kTarget);
        std::string line = "change " + script::utf8Text(env, script::getProperty(env, target, kText));
        if (script::getProperty(env, target, kMultiline) == kTrueAtom) {
            std::replace(line.begin(), line.end(), '\r', '|');
            line += " scrollV " + script::utf8Text(env, script::getProperty(env, target, kScrollV));
        }
        writeLine(self, line);
    }
    else if (type == "keyDown" || type == "keyUp")
        writeLine(self, type + " " + script::utf8Text(env, script::getProperty(env, e, kKeyCode)));
    else
        writeLine(self, type + " " + script::utf8Text(env, script::getProperty(env, e, kTriggerType)));
}

void HelloAppBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    writeLine(self, "hello");
    if (OxmObject* square = HelloAppSlots::get_square(self)) {
        Atom math = env.toplevel()->getBuiltinClass(BuiltinClassId::Math)->atom();
        const double x = script::toNumber(env, script::callProperty(env, math, kRandom)) * 400;
        script::setProperty(env, square->atom(), kX, script::toAtom(env, double(int32_t(x))));
    }
    Atom app = application(env, self);
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onApplication);
    for (const char* type : { "invoke", "activate", "deactivate", "exiting", "suspend" })
        script::callProperty(env, app, kAddEventListener, { textAtom(env, type), listener });
    script::callProperty(env, self->atom(), kAddEventListener,
        { textAtom(env, "enterFrame"), script::getProperty(env, self->atom(), classes::HelloApp::names::onFrame) });
    Atom start = script::getProperty(env, self->atom(), classes::HelloApp::names::onStart);
    script::callProperty(env, app, kAddEventListener, {textAtom(env, "status"), start});
    Atom stage = script::getProperty(env, self->atom(), kStage);
    if (isObjectAtom(stage)) {
        // The stage is the device's screen, unscaled from its top left.
        script::setProperty(env, stage, kScaleMode, textAtom(env, "noScale"));
        script::setProperty(env, stage, kAlign, textAtom(env, "TL"));
        script::callProperty(env, stage, kAddEventListener, {textAtom(env, "resize"), start});
        Atom pointer = script::getProperty(env, self->atom(), classes::HelloApp::names::onPointer);
        for (const char* type : { "mouseDown", "mouseUp" })
            script::callProperty(env, stage, kAddEventListener, { textAtom(env, type), pointer });
    }
}

void HelloAppBodies::onPointer(script::Env env, OxmObject* self, OxmObject* event)
{
    writeLine(self, script::utf8Text(env, script::getProperty(env, event->atom(), kType)) + " " +
                        script::utf8Text(env, script::getProperty(env, event->atom(), kStageX)) + " " +
                        script::utf8Text(env, script::getProperty(env, event->atom(), kStageY)));
}

void HelloAppBodies::onApplication(script::Env env, OxmObject* self, OxmObject* event)
{
    const std::string type = script::utf8Text(env, script::getProperty(env, event->atom(), kType));
    if (type != "invoke") {
        writeLine(self, type);
        if (type == "exiting" && HelloAppSlots::get_keepsOpen(self)) {
            script::callProperty(env, event->atom(), kPreventDefault);
            writeLine(self, "exiting prevented");
        }
        if (type == "exiting" && HelloAppSlots::get_throwsOnExiting(self)) {
            ClassClosure* error = env.toplevel()->getBuiltinClass(BuiltinClassId::Error);
            script::throwValue(env, script::construct(env, error->atom(), {textAtom(env, "the exiting listener fails")}));
        }
        return;
    }
    const std::string joined = invokeArguments(env, event);
    const std::string reason = script::utf8Text(env, script::getProperty(env, event->atom(), kReason));
    writeLine(self, "invoke " + reason + " [" + joined + "]");
    if (reason == "notification")
        writeLine(self, "notification payload " + payloadText(env, event));
    std::vector<std::string> words;
    for (size_t start = 0; start <= joined.size();) {
        const size_t end = std::min(joined.find('|', start), joined.size());
        words.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    if (std::find(words.begin(), words.end(), "sensors") != words.end())
        startSensors(env, self, words);
    if (std::find(words.begin(), words.end(), "textinput") != words.end())
        startTextInput(env, self, words);
    if (std::find(words.begin(), words.end(), "nativeinput") != words.end())
        startNativeInput(env, self, words);
    if (std::find(words.begin(), words.end(), "orientation") != words.end())
        startOrientation(env, self, words);
    for (const std::string& word : words) {
        if (word.rfind("lateinvoke=", 0) == 0)
            HelloAppSlots::set_lateInvokes(self, std::stoi(word.substr(11)));
        else if (word == "network")
            script::callProperty(env, application(env, self), kAddEventListener,
                {textAtom(env, "networkChange"), script::getProperty(env, self->atom(), classes::HelloApp::names::onNetwork)});
        else if (word.rfind("idle=", 0) == 0)
            setIdleThresholds(env, self, word.substr(5));
        else if (word == "throwexiting")
            HelloAppSlots::set_throwsOnExiting(self, true);
        else if (word == "inbackground")
            script::setProperty(env, application(env, self), kExecuteInBackground, kTrueAtom);
        else if (word == "window")
            reportWindows(env, self);
        else if (word == "identity")
            reportIdentity(env, self);
        else if (word == "cameraroll")
            startCameraRoll(env, self);
        else if (word.rfind("store=", 0) == 0)
            useStore(env, self, word.substr(6));
        else if (word == "gestures")
            startGestures(env, self);
        else if (word == "touches")
            startTouches(env, self);
        else if (word == "keepopen")
            HelloAppSlots::set_keepsOpen(self, true);
        else if (word == "closewindow")
            closeWindow(env, self);
        else if (word == "windowevents")
            (void)listenToWindow(env, self);
        else if (word == "secondwindow")
            openSecondWindow(env, self);
        else if (word.rfind("closesecond=", 0) == 0)
            HelloAppSlots::set_closeSecondAt(self, std::stoi(word.substr(12)));
        else if (word == "windowerrors")
            tryWindowErrors(env, self);
        else if (word == "drag")
            tryDrag(env, self);
        else if (word == "sharedobject") {
            const Atom so = script::callProperty(env, coreplayer::DisplayObject::cast(self)->playerToplevel()->playerClass(
                scriptblocks::player::classes::SharedObject::id)->atom(), kGetLocal, {textAtom(env, "hello")});
            script::callProperty(env, so, kSetProperty, {textAtom(env, "kept"), env.core()->intToAtom(1)});
            writeLine(self, "shared object flush " + script::utf8Text(env, script::callProperty(env, so, kFlush, {})));
        } else if (word.rfind("exit=", 0) == 0) {
            writeLine(self, "exit " + word.substr(5));
            script::callProperty(env, application(env, self), kExit, {env.core()->intToAtom(std::stoi(word.substr(5)))});
        }
        else if (word == "startevents")
            writeLine(self, "start events " + script::utf8Text(env, HelloAppSlots::get_startEvents(self)) + " directory " +
                                script::utf8Text(env, script::getProperty(env, script::getProperty(env, event->atom(), kCurrentDirectory), kNativePath)));
    }
}

void HelloAppBodies::onLateInvoke(script::Env env, OxmObject* self, OxmObject* event)
{
    const bool atApplication = script::getProperty(env, event->atom(), kTarget) == application(env, self);
    writeLine(self, "late invoke " + script::utf8Text(env, script::getProperty(env, event->atom(), kReason)) + " [" + invokeArguments(env, event) +
                        "] target " + (atApplication ? "application" : "other") + " at " + timerText(env, self));
}

void HelloAppBodies::onNetwork(script::Env env, OxmObject* self, OxmObject* event)
{
    writeLine(self, field(env, event, kType) + " at " + timerText(env, self));
}

void HelloAppBodies::onSensor(script::Env env, OxmObject* self, OxmObject* event)
{
    const std::string type = field(env, event, kType);
    if (type == "status") {
        writeLine(self, "status " + script::utf8Text(env, script::getProperty(env, event->atom(), kCode)));
        return;
    }
    const std::string stamp = script::utf8Text(env, script::getProperty(env, event->atom(), kTimestamp));
    if (script::getProperty(env, event->atom(), kTarget) == HelloAppSlots::get_accelerometer(self)) {
        writeLine(self, "accelerometer " + stamp + " " + field(env, event, kAccelerationX) + " " + field(env, event, kAccelerationY) + " "
            + field(env, event, kAccelerationZ) + " at " + timerText(env, self));
        return;
    }
    writeLine(self, "geolocation " + stamp + " " + field(env, event, kLatitude) + " " + field(env, event, kLongitude) + " "
        + field(env, event, kAltitude));
}

void HelloAppBodies::onFrame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t frames = HelloAppSlots::get_frames(self) + 1;
    HelloAppSlots::set_frames(self, frames);
    if (frames % 10 == 1)
        writeLine(self, "frame " + std::to_string(frames));
    if (frames == HelloAppSlots::get_closeSecondAt(self))
        closeSecondWindow(env, self);
    if (frames == HelloAppSlots::get_unfocusAt(self)) {
        writeLine(self, "focus cleared");
        script::setProperty(env, script::getProperty(env, self->atom(), kStage), kFocus, kNullObjectAtom);
    }
    if (frames == HelloAppSlots::get_nativeFocusAt(self)) {
        writeLine(self, "native focus");
        script::callProperty(env, HelloAppSlots::get_nativeInput(self), kAssignFocus, {});
    }
    if (frames == 5 && HelloAppSlots::get_lateInvokes(self) > 0) {
        writeLine(self, "late listener at " + timerText(env, self));
        Atom late = script::getProperty(env, self->atom(), classes::HelloApp::names::onLateInvoke);
        for (int32_t i = 0; i < HelloAppSlots::get_lateInvokes(self); ++i)
            script::callProperty(env, application(env, self), kAddEventListener, {textAtom(env, "invoke"), late});
        writeLine(self, "late listeners added");
    }
}

} // namespace qorex::scriptblocks::hello
