#pragma once
// The text of an error: "Error #" and the id, followed by ": " and the
// message template only while a debugger is attached, with the placeholders
// %1, %2 and %3 filled from the arguments. All text is UTF-8.

#include "vm/core/errors/ErrorMessageTable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qorex {

// "Error #<id>" (signed decimal); when 'withMessage' and some table has the
// id, followed by ": " and its template, placeholders untouched.
std::string errorMessageText(int32_t id, bool withMessage, ErrorMessageTables tables);

// Appends 'text' to 'out' with placeholders substituted, byte by byte:
// "%1", "%2", "%3" write the matching argument; '%' and any other byte write
// nothing; a '%' that is the last byte ends the text. An absent argument is
// the empty view.
void formatErrorTemplate(std::string& out, std::string_view text,
                         std::string_view a1, std::string_view a2, std::string_view a3);

// errorMessageText with its placeholders filled. Without a debugger the
// arguments are never seen, since the text carries no template.
std::string formatErrorMessage(int32_t id, bool withMessage, ErrorMessageTables tables,
                               std::string_view a1 = {}, std::string_view a2 = {},
                               std::string_view a3 = {});

} // namespace qorex
