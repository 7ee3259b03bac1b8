#pragma once
// What the interface's bodies share: screen fractions, reads and writes of
// display properties by name, listeners, tweens of one property, the
// movie's sound assets and delayed calls.

#include "lab/model/support/LabScript.h"

#include <string_view>

namespace lab::ui {

using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;
using qorex::script::Literal;

// W(p) and H(p): p per cent of the full-screen width and height.
double W(Env env, double percent);
double H(Env env, double percent);

Atom number(Env env, double value);
double numberOf(Env env, Atom object, const Literal& name);
// object[name] as a Boolean; false when 'object' is no object (a part not built).
bool flagOf(Env env, Atom object, const Literal& name);
void setNumber(Env env, Atom object, const Literal& name, double value);
Atom stageOf(Env env, OxmObject* object);
// The stage's pointer position.
double stageMouseX(Env env, OxmObject* object);
double stageMouseY(Env env, OxmObject* object);

// A method of 'self' closed over it (pool name of the block).
Atom method(Env env, OxmObject* self, uint32_t name);
void listen(Env env, Atom target, const char* type, Atom listener, bool capture = false);
void unlisten(Env env, Atom target, const char* type, Atom listener, bool capture = false);
// A plain Event of 'type' dispatched from 'target'.
void dispatchPlain(Env env, Atom target, const char* type, bool bubbles);

// An easing function: the static 'function' of the block's class 'className'.
Atom easing(Env env, uint32_t className, uint32_t function);
// new Tween(target, prop, ease, begin, finish, duration, seconds).
OxmObject* newTween(Env env, Atom target, const char* prop, Atom ease, double begin, double finish, double duration, bool seconds);
void stopTween(Env env, OxmObject* tween);

// new <soundClass>().play(), the block's pool name of an Au_ class.
void playAsset(Env env, uint32_t soundClass);

// Delayer's delayedFunctionCall in milliseconds, delayedStop and isDelaying.
void delay(Env env, std::string_view tag, int32_t ms, Atom action);
void stopDelay(Env env, std::string_view tag);
bool delaying(Env env, std::string_view tag);

} // namespace lab::ui
