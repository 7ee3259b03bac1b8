#pragma once
// The player's message table (English), searched before the VM's, and the
// player's template formatting.

#include "vm/core/errors/ErrorMessageTable.h"

#include <string>
#include <string_view>

namespace coreplayer {

const qorex::ErrorMessageTable& playerErrorMessageTable();
// The player's table, then the VM's.
qorex::ErrorMessageTables playerErrorMessageTables();

// Appends 'text' to 'out' code unit by code unit: "%" and a digit 1-8 write
// that argument (nothing for an absent one, at index digit - 1 of 'args');
// "%" and any other character write nothing; a final "%" is copied.
void formatPlayerTemplate(std::u16string& out, std::u16string_view text, const std::u16string_view* args,
                          int count);

} // namespace coreplayer
