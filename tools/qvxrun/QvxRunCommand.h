#pragma once
// qvxrun's command line. With a MOVIE argument the movie form (MovieRun.h):
// the file pushed into the movie loader; without one the stage form
// (QvxRunner.h): the root movie read through the player's stream from the
// sandbox's bundle. Options go anywhere; an option of one form given to the
// other is a usage error.

#include "tools/qvxrun/MovieRun.h"
#include "tools/qvxrun/QvxRunner.h"
#include "base/commandline/ToolOptions.h"

#include <optional>

namespace coreplayer {

struct QvxRunCommand {
    bool movieForm = false;
    MovieRunOptions movie;
    QvxRunOptions stage;
};

// The command, or nothing when qvxrun should end now with 'status' (0 after
// --help; 2 after a usage error, already reported on standard error).
std::optional<QvxRunCommand> readQvxRunCommand(int argc, char** argv, int& status);

} // namespace coreplayer
