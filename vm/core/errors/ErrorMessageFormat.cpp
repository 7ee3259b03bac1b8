#include "vm/core/errors/ErrorMessageFormat.h"

namespace qorex {

std::string errorMessageText(int32_t id, bool withMessage, ErrorMessageTables tables)
{
    std::string text = "Error #" + std::to_string(id);
    if (!withMessage)
        return text;
    if (const char* message = findErrorMessage(id, tables)) {
        text += ": ";
        text += message;
    }
    return text;
}

void formatErrorTemplate(std::string& out, std::string_view text,
                         std::string_view a1, std::string_view a2, std::string_view a3)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i == text.size())
            return;
        switch (text[i]) {
        case '1': out += a1; break;
        case '2': out += a2; break;
        case '3': out += a3; break;
        default: break;
        }
    }
}

std::string formatErrorMessage(int32_t id, bool withMessage, ErrorMessageTables tables,
                               std::string_view a1, std::string_view a2, std::string_view a3)
{
    std::string text = errorMessageText(id, withMessage, tables);
    std::string out;
    out.reserve(text.size() + a1.size() + a2.size() + a3.size());
    formatErrorTemplate(out, text, a1, a2, a3);
    return out;
}

} // namespace qorex
