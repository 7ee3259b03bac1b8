#pragma once
// The strings the 3D context's methods accept and the core's codes for
// them, one table per kind of argument (the constant classes of
// zolvo.display3D hold the same strings). Looked up with
// PlayerToplevel::enumStringToInt: null raises TypeError 2007 and a string
// outside the table ArgumentError 2008, naming the parameter.

#include "player/vm/toplevel/PlayerToplevel.h"

namespace coreplayer::context3d_names {

extern const EnumName kBlendFactors[];
extern const EnumName kCompareModes[];
extern const EnumName kTriangleFaces[];
extern const EnumName kStencilActions[];
extern const EnumName kWrapModes[];
extern const EnumName kTextureFilters[];
extern const EnumName kMipFilters[];
extern const EnumName kFillModes[];
extern const EnumName kProgramTypes[];
extern const EnumName kVertexBufferFormats[];
extern const EnumName kBufferUsages[];
extern const EnumName kTextureFormats[];

} // namespace coreplayer::context3d_names
