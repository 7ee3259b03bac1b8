#pragma once
// The records of comma-separated text, read by the lab's data-file rules:
// a line break (CR, LF or CR LF) outside double quotes ends a record and
// one inside them is dropped, joining the two lines; a comma outside quotes
// ends a field; the quote characters stay in the field's text; every field
// is trimmed of spaces, tabs, CRs and LFs at both ends; records with no
// text but blanks are dropped (a record of commas only is kept) and the
// first remaining record is the header, which is not delivered.

#include <string>
#include <string_view>
#include <vector>

namespace lab::csv {

using Record = std::vector<std::string>;

std::vector<Record> parseRecords(std::string_view text);

} // namespace lab::csv
