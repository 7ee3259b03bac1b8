#include "vm/core/methodinfo/MethodRecognizer.h"

#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/pcre/PcreRegex.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/StringCopies.h"

#include <pcre.h>

namespace qorex {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

uint32_t readNumber(std::string_view text, size_t& position)
{
    uint64_t value = 0;
    while (position < text.size() && isDigit(text[position])) {
        value = value * 10 + uint32_t(text[position++] - '0');
        if (value > UINT32_MAX)
            value = UINT32_MAX;
    }
    return uint32_t(value);
}

} // namespace

MethodRecognizer::~MethodRecognizer() = default;

std::unique_ptr<MethodRecognizer> MethodRecognizer::parse(std::string_view text, size_t& position, char separator)
{
    if (position >= text.size())
        return nullptr;
    std::unique_ptr<MethodRecognizer> r(new MethodRecognizer());
    char first = text[position];
    // A range of method ids: "-N", "N" or "N-M".
    if ((first == '-' && position + 1 < text.size() && isDigit(text[position + 1])) || isDigit(first)) {
        r->m_kind = Kind::Range;
        if (first == '-') {
            ++position;
            r->m_high = readNumber(text, position);
            return r;
        }
        r->m_low = readNumber(text, position);
        if (position + 1 < text.size() && text[position] == '-' && isDigit(text[position + 1])) {
            ++position;
            r->m_high = readNumber(text, position);
        } else if (position < text.size()) {
            r->m_high = r->m_low;
        }
        return r;
    }
    // A regular expression between '%' marks.
    if (first == '%') {
        r->m_kind = Kind::Pattern;
        size_t end = text.find('%', position + 1);
        if (end == std::string_view::npos)
            end = text.size();
        std::string pattern(text.substr(position + 1, end - position - 1));
        position = end;
        auto regex = std::make_unique<PcreRegex>();
        const char* errorText = nullptr;
        int errorOffset = 0;
        if (regex->compile(pattern.c_str(), int32_t(pattern.size()), PCRE_UTF8, &errorText, &errorOffset)) {
            r->m_regex = std::move(regex);
            r->m_text = pattern;
        } else {
            r->m_text = std::string("*** REGULAR EXPRESSION PARSE ERROR *** : ") + (errorText ? errorText : "")
                + " in : " + pattern;
        }
        return r;
    }
    // Otherwise a name, up to the separator.
    size_t end = text.find(separator, position);
    if (end == std::string_view::npos)
        end = text.size();
    r->m_text = std::string(text.substr(position, end - position));
    position = end;
    return r;
}

bool MethodRecognizer::matches(const MethodInfo* method) const
{
    switch (m_kind) {
    case Kind::Range: {
        int64_t base = method->pool()->methodIdBase();   // -1 until the core numbers its pools
        int64_t number = (base > 0 ? base : 0) + method->methodId();
        return (m_low == 0 || number >= m_low) && (m_high == 0 || number <= m_high);
    }
    case Kind::Name:
    case Kind::Pattern: {
        if (m_kind == Kind::Pattern && !m_regex)
            return false;
        StringUtf8Copy name(method->getMethodName());
        std::string_view printed(name.data(), size_t(name.length()));
        if (m_kind == Kind::Name)
            return printed == m_text;
        int vector[3];
        return m_regex->exec(name.data(), name.length(), 0, 0, vector, 3) >= 0;
    }
    }
    return false;
}

void MethodRecognizer::print(ValuePrinter& printer) const
{
    switch (m_kind) {
    case Kind::Name:
        printer.writeCString("methods with a name that exactly matches '").writeCString(m_text.c_str()).writeChar('\'');
        break;
    case Kind::Pattern:
        printer.writeCString("methods with names matching '").writeCString(m_text.c_str()).writeChar('\'');
        break;
    case Kind::Range:
        printer.writeCString("methods processed in the range ");
        if (m_low)
            printer.writeUint(m_low);
        printer.writeChar('-');
        if (m_high)
            printer.writeUint(m_high);
        break;
    }
}

VerboseOnlyRules::VerboseOnlyRules(std::string_view rules, ValuePrinter& console)
{
    for (const std::string& item : verboseOnlyRuleItems(rules)) {
        size_t position = 0;
        std::unique_ptr<MethodRecognizer> rule = MethodRecognizer::parse(item, position, ',');
        if (!rule) {
            console.writeCString("warning: not able to parse verbose only rule :").writeCString(item.c_str()).writeChar('\n');
            continue;
        }
        console.writeCString("verbose only for ");
        rule->print(console);
        console.writeChar('\n');
        m_rules.push_back(std::move(rule));
    }
}

VerboseOnlyRules::~VerboseOnlyRules() = default;

bool VerboseOnlyRules::matches(const MethodInfo* method) const
{
    for (const auto& rule : m_rules) {
        if (rule->matches(method))
            return true;
    }
    return false;
}

} // namespace qorex
