#pragma once
// What the liquid's and the gas's bodies share: the screen's metrics, the
// simulation's constants, the device's tilt, the document's registry, the
// instruments that close the vessel, the component lists walked as the
// layers walk them, and drawing calls on a sprite's graphics.

#include "lab/model/support/LabScript.h"

#include <string>

namespace qorex {
class ClassClosure;
class OxmObject;
} // namespace qorex

namespace lab::liquid {

using qorex::Atom;
using qorex::script::Env;

// W(p), H(p) and the screen y of a height above the bottom edge.
double screenWidth(Env env, double percent = 100);
double screenHeight(Env env, double percent = 100);
double screenY(Env env, double height);
double screenRes(Env env);

double macroTemp(Env env);
double macroTW(Env env);
double minGasMass(Env env);

// A fresh draw of Math.random.
double random(Env env);

qorex::ClassClosure* mainClass(Env env);
bool running(Env env);
// The lid, respectively the filter, rests over the mouth. An instrument the
// document has not made (null) is open.
bool capLocked(Env env);
bool filterLocked(Env env);

qorex::ClassClosure* ameter(Env env);
double tilt(Env env);
double tiltZ(Env env);
bool headDown(Env env);

// The entry at 'index' of 'list' when it is an object, else null; the walks
// read the entry again before each use because a spent component leaves
// the list while a walk is under way.
qorex::OxmObject* entryAt(Env env, qorex::OxmObject* list, uint32_t index);
uint32_t lengthOf(Env env, qorex::OxmObject* list);
// The entry at 'index' is still that very object.
bool stillAt(Env env, qorex::OxmObject* list, uint32_t index, qorex::OxmObject* entry);
// Every index holding that very object loses it; the walk goes on at the
// next index (so of two neighbouring copies the second stays).
void removeFrom(Env env, qorex::OxmObject* list, Atom entry);

// The chemical's code (CName) of a component, a gas record or a Chem.
std::string codeOfChem(Env env, qorex::OxmObject* chem);
// Whether the liquid wets the glass, climbing it at the walls: every
// liquid but one mostly (by mass) of mercury, which the glass holds down.
bool wetsGlass(Env env, qorex::OxmObject* liquid);

// SoundBot's play, stream and streamStop of a new instance of the sound
// class the block's pool name 'soundClass' names.
void playSound(Env env, uint32_t soundClass, double volume);
void streamSound(Env env, uint32_t soundClass, double volume, double loops);
void stopSound(Env env, uint32_t soundClass);

// To the paired device: the liquid's pour report (the masses that left
// since they were remembered, the chemicals, their temperatures and the
// time), and the end of an outflow.
void sendPourReport(Env env, qorex::OxmObject* liquid);
void sendPourStop(Env env);

// The graphics of a sprite, and calls on it by name.
Atom graphicsOf(Env env, Atom sprite);
Atom newMatrix(Env env);
Atom number(Env env, double value);

} // namespace lab::liquid
