// The player's error table: its ids with their English templates. Only the
// templates the player's own raisers quote are filled; any other id of the
// player reads "Error #<id>" alone. Id 2108 is left to the VM's table, whose
// raiser (Array's length) is the only one so far. The rows are one list of
// (id, template) in id order; the lookup's id and message arrays are made
// from it.

#include "player/host/messages/PlayerErrorMessages.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace coreplayer {

namespace {

// Rows are read only by the constant expressions below. What the rest of the program gets is the
// pair of arrays split from them.
struct PlayerMessage {
    int32_t id;
    // Points at a string literal, so it stays valid for the whole run and is never freed. Markers
    // such as %1 and %2 number the arguments, and a template may hold none, as 2000 does.
    const char* text;
};

// To add a message, insert one row at its id's place. The count, the order check and both arrays
// follow from the list, so nothing else here needs changing.
constexpr PlayerMessage kPlayerMessages[] = {
    {2000, "No active security context."},
    {2001, "Too few arguments were specified; got %1, %2 expected."},
    {2005, "Parameter %1 is of the incorrect type. Should be type %2."},
    {2013, "Feature can only be used in Zolvo Authoring."},
    {2014, "Feature is not available at this time."},
    {2015, "Invalid BitmapData."},
    {2022, "Class %1 must inherit from DisplayObject to link to a symbol."},
    {2023, "Class %1 must inherit from Sprite to link to the root."},
    {2026, "An error occurred navigating to the URL %1."},
    {2027, "Parameter %1 must be a non-negative number; got %2."},
    {2028, "Local-with-filesystem QVX file %1 cannot access Internet URL %2."},
    {2042, "The digest property is not supported by this load operation."},
    {2044, "Unhandled %1:."},
    {2051, "Security sandbox violation: %1 cannot evaluate scripting URLs within %2 (allowScriptAccess is %3). Attempted URL was %4."},
    {2066, "The Timer delay specified is out of range."},
    {2070, "Security sandbox violation: caller %1 cannot access Stage owned by %2."},
    {2071, "The Stage class does not implement this property or method."},
    {2077, "This filter operation cannot be performed with the specified input parameters."},
    {2094, "Event dispatch recursion overflow."},
    {2095, "%1 was unable to invoke callback %2."},
    {2122, "Security sandbox violation: %1: %2 cannot access %3. A policy file is required, but the checkPolicyFile flag was not set when this media was loaded."},
    {2123, "Security sandbox violation: %1: %2 cannot access %3. No policy files granted access."},
    {2131, "Definition %1 cannot be found."},
    {2136, "The QVX file %1 contains invalid data."},
    {2137, "Security sandbox violation: %1 cannot navigate window %2 within %3 (allowScriptAccess is %4). Attempted URL was %5."},
    {2143, "AccessibilityImplementation.get_accRole() must be overridden from its default."},
    {2144, "AccessibilityImplementation.get_accState() must be overridden from its default."},
    {2146, "Security sandbox violation: %1 cannot call %2 because the HTML/container parameter allowNetworking has the value %3."},
    {2147, "Forbidden protocol in URL %1."},
    {2148, "QVX file %1 cannot access local resource %2. Only local-with-filesystem and trusted local QVX files may access local resources."},
    {2156, "Port %1 may not be accessed using protocol %2. Calling QVX was %3."},
    {2157, "Rejecting URL %1 because the 'vavezizuru:' protocol may only be used for link targets, not for networking APIs."},
    {2169, "The method %1 may not be used for browser scripting.  The URL %2 requested by %3 is being ignored.  If you intend to call browser script, use navigateToURL instead."},
    {2171, "The Shader object contains no byte code to execute."},
    {2176, "Certain actions, such as those that display a pop-up window, may only be invoked upon user interaction, for example by a mouse click or button press."},
    {2182, "Invalid fieldOfView value.  The value must be greater than 0 and less than 180."},
    {2183, "Scale values must not be zero."},
    {2186, "Invalid focalLength %1."},
    {2187, "Invalid orientation style %1.  Value must be one of 'Orientation3D.EULER_ANGLES', 'Orientation3D.AXIS_ANGLE', or 'Orientation3D.QUATERNION'."},
    {2188, "Invalid raw matrix. Matrix must be invertible."},
    {2193, "Security sandbox violation: %1: %2 cannot access %3."},
    {3206, "Caller %1 cannot set LoaderInfo property %2."},
    {3685, "Could not create renderer."},
    {3688, "You must add an event listener for the context3DCreate event before requesting a new Context3D."},
    {3699, "Requested Operation failed to complete"},
    {3702, "Context3D not available."},
    {3708, "Feature not available on this platform."},
    {3722, "Event.FRAME_LABEL event can only be registered with FrameLabel object."},
    {3731, "This feature is not available within this context."},
    {3769, "Security sandbox violation: Only simple headers can be used with navigateToUrl() or sendToUrl()."},
};

// Taken from the list itself, so the two arrays can't end up longer or shorter than it.
constexpr size_t kPlayerErrorCount = std::size(kPlayerMessages);

// Compares each id with the one before it. The >= refuses equal ids as well as falling ones: 2001
// before 2005 passes, while 2005 twice gives 2005 >= 2005 and fails.
constexpr bool sortedWithoutDuplicates()
{
    // Starts at 1 because each step looks back at i - 1. A list of one row takes no step and
    // counts as sorted.
    for (size_t i = 1; i < kPlayerErrorCount; ++i)
        if (kPlayerMessages[i - 1].id >= kPlayerMessages[i].id)
            return false;
    return true;
}
// A misplaced or repeated row stops the build, so the order needs no check at run time.
static_assert(sortedWithoutDuplicates(), "player error ids must be in ascending order, each once");

// Pairs each id with the index of its text in the message array: the first row gives {2000, 0} and
// the fourth {2013, 3}.
constexpr std::array<qorex::ErrorIdEntry, kPlayerErrorCount> kPlayerErrorIds = [] {
    std::array<qorex::ErrorIdEntry, kPlayerErrorCount> ids {};
    // The index is cast because a braced initializer rejects an implicit narrowing from size_t.
    for (size_t i = 0; i < kPlayerErrorCount; ++i)
        ids[i] = {kPlayerMessages[i].id, int32_t(i)};
    return ids;
}();

// Filled in the same row order as the ids, which is what makes the stored indexes right: 2005
// carries index 2, and element 2 here is its "Parameter %1" text. Sorting or filtering one array
// alone would attach messages to the wrong ids.
constexpr std::array<const char*, kPlayerErrorCount> kPlayerErrorMessagesEnglish = [] {
    // The empty braces start every element as null. Each one is then overwritten, since the loop
    // covers the whole array.
    std::array<const char*, kPlayerErrorCount> texts {};
    for (size_t i = 0; i < kPlayerErrorCount; ++i)
        texts[i] = kPlayerMessages[i].text;
    return texts;
}();

// Built at compile time from the two arrays, so it is ready before any start-up code runs.
constexpr qorex::ErrorMessageTable kPlayerErrorTable {kPlayerErrorIds, kPlayerErrorMessagesEnglish};
// The player's table stands before the VM's. An id missing from the player's rows, such as 2108,
// can be found only through the second entry. That entry's address comes from a call, so this
// array may be filled during start-up rather than by the compiler.
const qorex::ErrorMessageTable* const kPlayerErrorTables[] = {&kPlayerErrorTable, &qorex::vmErrorMessageTable()};

} // namespace

// Gives the player's own rows alone, by reference to a static object, so the caller may keep it.
const qorex::ErrorMessageTable& playerErrorMessageTable() { return kPlayerErrorTable; }

// Gives both tables, the player's first. The array is static, so the result refers to no local
// storage.
qorex::ErrorMessageTables playerErrorMessageTables() { return kPlayerErrorTables; }

} // namespace coreplayer
