#include "lab/model/csv/CsvRecords.h"

namespace lab::csv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(std::string_view field)
{
    size_t begin = 0, end = field.size();
    while (begin < end && isBlank(field[begin]))
        ++begin;
    while (end > begin && isBlank(field[end - 1]))
        --end;
    return std::string(field.substr(begin, end - begin));
}

// Collects one record's fields while the text is walked.
class RecordBuilder {
public:
    void add(char c)
    {
        m_field += c;
        if (!isBlank(c))
            m_hasText = true;
    }
    void endField()
    {
        m_record.push_back(trimmed(m_field));
        m_field.clear();
        m_hasText = true; // a separator is text: a record of commas is not blank
    }
    // The finished record, or none when it held nothing but blanks.
    void endRecord(std::vector<Record>& out, bool& headerSeen)
    {
        if (m_hasText) {
            m_record.push_back(trimmed(m_field));
            if (headerSeen)
                out.push_back(std::move(m_record));
            headerSeen = true;
        }
        m_record.clear();
        m_field.clear();
        m_hasText = false;
    }

private:
    Record m_record;
    std::string m_field;
    bool m_hasText = false;
};

} // namespace

std::vector<Record> parseRecords(std::string_view text)
{
    std::vector<Record> records;
    RecordBuilder record;
    bool headerSeen = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one line break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (!quoted)
                record.endRecord(records, headerSeen);
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            record.endField();
        else
            record.add(c);
    }
    record.endRecord(records, headerSeen);
    return records;
}

} // namespace lab::csv
