#pragma once
// The check of a multipart POST body that content sends: bodies that are
// malformed, or that carry a file upload or a nested multipart part, are
// refused, so that content cannot upload files outside the upload rules.
// Every regular-expression failure counts as a refusal.

#include <string>
#include <string_view>

namespace coreplayer {

// 1 refuse, 0 accept. No body accepts; a body without a Content-Type is
// refused; a Content-Type that is not multipart accepts.
int checkMultipartBody(std::string_view contentType, std::string_view body);

// The boundary parameter of a multipart Content-Type: 1 found, 0 not,
// negative on a regular-expression failure.
int findMultipartBoundary(std::string_view contentType, std::string& boundary);
// 1 when every delimiter of 'body' stands at a line start and ends its line.
int checkBoundaryPlacement(std::string_view body, const std::string& quotedBoundary, const std::string& boundary);
// 1 when the part's header block is well formed and names no file and no
// nested multipart content.
int checkMultipartPart(std::string_view part);
// 1 when every line end of 'text' is CR LF.
int hasOnlyCRLFLineEnds(std::string_view text);

} // namespace coreplayer
