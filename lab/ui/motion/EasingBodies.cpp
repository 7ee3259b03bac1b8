// The easing classes' static functions on the typed layer.

#include "scriptblocks/lab/classes/Bounce.h"
#include "scriptblocks/lab/classes/None.h"
#include "scriptblocks/lab/classes/Regular.h"
#include "scriptblocks/lab/classes/Strong.h"

#include "lab/ui/motion/EasingFormulas.h"

namespace qorex::scriptblocks::lab {

namespace e = ::lab::easing;
using script::Env;

// None's functions share the linear formula, since without acceleration easing in and easing out
// are the same curve. As with the classes below, the environment and class closure go unused, so
// the result depends on t, b, c and d alone.
double NoneBodies::static_easeNone(Env, ClassClosure*, double t, double b, double c, double d) { return e::linear(t, b, c, d); }
double NoneBodies::static_easeIn(Env, ClassClosure*, double t, double b, double c, double d) { return e::linear(t, b, c, d); }
double NoneBodies::static_easeOut(Env, ClassClosure*, double t, double b, double c, double d) { return e::linear(t, b, c, d); }
double NoneBodies::static_easeInOut(Env, ClassClosure*, double t, double b, double c, double d) { return e::linear(t, b, c, d); }

// Regular follows a squared curve: halfway through (t = d / 2), easeIn has covered 0.25 of the
// change c and easeOut 0.75.
double RegularBodies::static_easeIn(Env, ClassClosure*, double t, double b, double c, double d) { return e::regularIn(t, b, c, d); }
double RegularBodies::static_easeOut(Env, ClassClosure*, double t, double b, double c, double d) { return e::regularOut(t, b, c, d); }
double RegularBodies::static_easeInOut(Env, ClassClosure*, double t, double b, double c, double d) { return e::regularInOut(t, b, c, d); }

// Strong follows a fifth-power curve, so at t = d / 2 easeIn has covered only 1/32 of c and
// easeOut 31/32.
double StrongBodies::static_easeIn(Env, ClassClosure*, double t, double b, double c, double d) { return e::strongIn(t, b, c, d); }
double StrongBodies::static_easeOut(Env, ClassClosure*, double t, double b, double c, double d) { return e::strongOut(t, b, c, d); }
double StrongBodies::static_easeInOut(Env, ClassClosure*, double t, double b, double c, double d) { return e::strongInOut(t, b, c, d); }

// Bounce is built on easeOut: the formulas behind easeIn and easeInOut both call bounceOut, so a
// change to that one reaches all three.
double BounceBodies::static_easeOut(Env, ClassClosure*, double t, double b, double c, double d) { return e::bounceOut(t, b, c, d); }
double BounceBodies::static_easeIn(Env, ClassClosure*, double t, double b, double c, double d) { return e::bounceIn(t, b, c, d); }
double BounceBodies::static_easeInOut(Env, ClassClosure*, double t, double b, double c, double d) { return e::bounceInOut(t, b, c, d); }

} // namespace qorex::scriptblocks::lab
