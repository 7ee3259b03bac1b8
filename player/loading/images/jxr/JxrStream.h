#pragma once
// A JxrContainer's memory stream as libjxr's codestream coder reads and
// writes it.

#include <windowsmediaphoto.h>

namespace coreplayer {

class JxrContainer;

WMPStream jxrStreamOf(JxrContainer& container);

} // namespace coreplayer
