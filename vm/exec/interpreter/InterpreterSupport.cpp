#include "vm/exec/interpreter/InterpreterSupport.h"

#include "vm/exec/interpreter/Interpreter.h"

namespace qorex {

Atom InterpreterSupport::interpret(MethodEnv* env, int32_t argc, Atom* argv) { return Interpreter::run(env, argc, argv); }

} // namespace qorex
