#pragma once
// A program's usage summary as text, one fact a line, for the tool's
// "summary" command and its tests.

#include "render/3d/tshl/TshlProgramInfo.h"

#include <string>

namespace tshltool {

std::string summaryText(const render::TshlProgramInfo& info);

} // namespace tshltool
