/*
 * Ends the process with a trap, after an optional message assembled on the stack.
 */
#include "base/FatalStop.h"

#include <cstring>
#include <unistd.h>

namespace base {

void fatalStop()
{
    __builtin_trap();
}

void fatalStopWithMessage(const char* message)
{
    char buffer[512];
    // One byte stays free for the newline, so longer messages are cut to 511 characters.
    size_t length = strnlen(message, sizeof(buffer) - 1);
    memcpy(buffer, message, length);
    buffer[length++] = '\n';
    ssize_t ignored = write(STDERR_FILENO, buffer, length);
    (void)ignored;
    fatalStop();
}

} // namespace base
