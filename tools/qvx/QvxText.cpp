/*
 * Reads a movie written as text, one tag to a line, and replays it as calls on a tag writer.
 * readMovieText cuts the text into lines, splitLine turns a line into a keyword and raw key=value
 * strings, and readTag picks the writer call by keyword, with separate readers for the larger
 * tags. Fields marks a value as used when it is looked up, and finish then refuses whatever was
 * not asked for, so a reader must look up each field it means to accept. The 'movie' line comes
 * first because it creates the writer; lines between Sprite and EndSprite fill the sprite's own
 * list.
 */
#include "tools/qvx/QvxText.h"

#include "tools/qvx/ShapeBodies.h"
#include "base/commandline/ToolOptions.h"

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qvx {

namespace {

// One line of the text, cut up but not yet interpreted: values keep their quotes and escapes.
// 'used' records the keys a reader has looked up, and a key with no entry there counts as unused.
struct Line {
    int number = 0;
    std::string keyword;
    std::map<std::string, std::string> fields;
    std::map<std::string, bool> used;
};

// Attaches the line number to the message. Since it never returns, the code after a failed check
// needs no return of its own and may rely on what was checked.
[[noreturn]] void fail(const Line& line, const std::string& message) { throw QvxTextError(line.number, message); }

// Splits "a=b c="d e"" into fields; quotes keep spaces and are kept in the value.
Line splitLine(int number, std::string_view text)
{
    Line line;
    line.number = number;
    size_t i = 0;
    // '\r' counts as space because readMovieText splits at '\n' alone, so a line from a file with
    // CRLF endings still carries its '\r' here.
    auto skipSpace = [&] { while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i; };
    skipSpace();
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
        ++i;
    // The keyword cannot be empty when the call comes from readMovieText, which passes over blank
    // lines and comment lines before it gets here.
    line.keyword = std::string(text.substr(start, i - start));
    for (;;) {
        skipSpace();
        // '#' opens a comment only where a key would start. Inside a value it is an ordinary
        // character, which lets color=#ff0000 through.
        if (i >= text.size() || text[i] == '#')
            break;
        size_t keyStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != ' ')
            ++i;
        // The key must touch its '=', so "id =5" fails here with "id" in the message. The value
        // may be empty: "bytes=" stores an empty string, and has() is then true.
        if (i >= text.size() || text[i] != '=')
            throw QvxTextError(number, "expected key=value, found '" + std::string(text.substr(keyStart, i - keyStart)) + "'");
        std::string key(text.substr(keyStart, i - keyStart));
        ++i;
        size_t valueStart = i;
        bool quoted = false;
        // A quote may open anywhere in the value, not just at its start, and spaces inside it do
        // not end the value. So glyphs=65:"M 0,0",66:"M 5,5" stays one field.
        while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t' && text[i] != '\r'))) {
            // Steps over the backslash, and the increment below steps over the character it
            // escapes, so \" does not close the string. Outside quotes a backslash is an ordinary
            // character.
            if (text[i] == '\\' && quoted)
                ++i;
            else if (text[i] == '"')
                quoted = !quoted;
            ++i;
        }
        if (quoted)
            throw QvxTextError(number, "unterminated string");
        // Without this check the map would keep one of the two values and drop the other without a
        // word.
        if (line.fields.count(key))
            throw QvxTextError(number, "'" + key + "' given twice");
        line.fields[key] = std::string(text.substr(valueStart, std::min(i, text.size()) - valueStart));
    }
    return line;
}

// Splits on commas outside quotes.
std::vector<std::string> splitList(const std::string& value)
{
    // Quotes and escapes are copied into the items as they stand, because Fields::string decodes
    // them later and needs the surrounding quotes.
    std::vector<std::string> items;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // Copies an escape as a pair, so that an escaped quote does not flip 'quoted' and expose a
        // later comma as a separator.
        if (c == '\\' && quoted && i + 1 < value.size()) {
            current += c;
            current += value[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // An empty value gives no items at all, while a trailing comma gives an empty last one: ""
    // yields nothing, "a" yields one item and "a," yields "a" and "". Callers that parse numbers
    // then refuse the empty item.
    if (!current.empty() || !items.empty())
        items.push_back(current);
    return items;
}

// Typed access to the fields of one line. The parsing methods that take a text and a name also
// serve for pieces of a list, where the name appears in the error message.
class Fields {
public:
    explicit Fields(Line& line) : m_line(line) { }

    // Does not mark the field as used: a reader that tests for a key but never reads it leaves it
    // for finish to refuse.
    bool has(const std::string& key) const { return m_line.fields.count(key) != 0; }
    [[noreturn]] void error(const std::string& message) const { fail(m_line, message); }
    // The lookup that the keyed readers go through, and the place where a field becomes used. The
    // reference points into the Line's map and stays valid as long as the Line and its entry do.
    const std::string& raw(const std::string& key)
    {
        auto it = m_line.fields.find(key);
        if (it == m_line.fields.end())
            fail(m_line, "missing '" + key + "'");
        m_line.used[key] = true;
        return it->second;
    }
    int64_t integer(const std::string& key, int64_t low, int64_t high) { return parseInteger(raw(key), key, low, high); }
    // The fallback is returned as it is, without the range check that a written value gets.
    int64_t integerOr(const std::string& key, int64_t fallback, int64_t low, int64_t high)
    {
        return has(key) ? integer(key, low, high) : fallback;
    }
    // Takes decimal or 0x-prefixed hexadecimal with an optional minus in front: "0x10" gives 16
    // and "-0x10" gives -16. The limits are inclusive, and callers narrow the result to smaller
    // types on the strength of them.
    int64_t parseInteger(const std::string& text, const std::string& what, int64_t low, int64_t high)
    {
        int64_t v = 0;
        bool negative = !text.empty() && text[0] == '-';
        std::string_view digits(text);
        if (negative)
            digits.remove_prefix(1);
        int base = 10;
        // More than two characters are required so that a bare "0x" is not stripped to nothing. It
        // is read as decimal instead, stops at the 'x' and fails below.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        }
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        // from_chars stops without an error at the first character it cannot use, so "12px" would
        // pass as 12 if the end position were not compared too. A number too large for 64 bits
        // comes back as an error code.
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
            fail(m_line, "'" + what + "': not an integer: " + text);
        if (negative)
            v = -v;
        if (v < low || v > high)
            fail(m_line, "'" + what + "': " + text + " is out of range");
        return v;
    }
    double number(const std::string& text, const std::string& what)
    {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        // strtod reports where it stopped, and anything left over makes the text invalid. The
        // isfinite test turns away "inf" and "nan", which strtod accepts, and numbers too large
        // for a double.
        if (text.empty() || *end != 0 || !std::isfinite(v))
            fail(m_line, "'" + what + "': not a number: " + text);
        return v;
    }
    // Removes the quotes and decodes the escapes. The result may hold zero bytes, through \0 or
    // \x00, so callers must go by its size and not by a terminator.
    std::string string(const std::string& text, const std::string& what)
    {
        if (text.size() < 2 || text.front() != '"' || text.back() != '"')
            fail(m_line, "'" + what + "': expected a quoted string");
        std::string out;
        // Runs between the two outer quotes. An escape moves 'i' on to its letter, so the loop's
        // own increment then steps past the whole pair.
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            char c = text[i];
            if (c != '\\') {
                out += c;
                continue;
            }
            char e = text[++i];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'x': {
                // 'i' stands on the 'x' here and two digits must follow. For \x41 the text "0x41"
                // is parsed to 65, the letter A, and 'i' moves on to the last digit. If the
                // closing quote falls within the two characters, parseInteger refuses it.
                if (i + 2 >= text.size())
                    fail(m_line, "'" + what + "': short \\x escape");
                out += char(parseInteger("0x" + text.substr(i + 1, 2), what, 0, 255));
                i += 2;
                break;
            }
            default: fail(m_line, "'" + what + "': unknown escape \\" + std::string(1, e));
            }
        }
        return out;
    }
    std::string str(const std::string& key) { return string(raw(key), key); }
    // Two digits make a byte: "ff00" gives 255 and 0. An empty value is valid and gives no bytes.
    // The digits are written without a 0x prefix, as it is added here for parseInteger.
    std::vector<uint8_t> hex(const std::string& key)
    {
        const std::string& text = raw(key);
        if (text.size() % 2)
            fail(m_line, "'" + key + "': odd number of hex digits");
        std::vector<uint8_t> out;
        for (size_t i = 0; i < text.size(); i += 2)
            out.push_back(uint8_t(parseInteger("0x" + text.substr(i, 2), key, 0, 255)));
        return out;
    }
    // The bytes of the file the value names (a quoted string or a bare path).
    std::vector<uint8_t> fileBytes(const std::string& key)
    {
        const std::string& text = raw(key);
        // A path with spaces has to be quoted, and is then decoded like any other string, with
        // backslashes doubled. A bare path is taken letter for letter.
        const std::string path = !text.empty() && text.front() == '"' ? string(text, key) : text;
        std::string reason;
        const std::optional<std::string> bytes = qorex::tools::readFileBytes(path, reason);
        if (!bytes)
            fail(m_line, "'" + key + "': cannot read " + path + ": " + reason);
        return std::vector<uint8_t>(bytes->begin(), bytes->end());
    }
    // Picks the pairs at 1, 3 and 5, just after the '#', and an alpha pair at 7 if there are nine
    // characters. So #ff8000 gives 255, 128, 0 and the default alpha 255, which is opaque.
    Rgba colour(const std::string& text, const std::string& what)
    {
        if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
            fail(m_line, "'" + what + "': expected #rrggbb or #rrggbbaa");
        auto channel = [&](size_t at) { return uint8_t(parseInteger("0x" + text.substr(at, 2), what, 0, 255)); };
        return { channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : uint8_t(255) };
    }
    // For fields with a fixed number of values. The count is checked before any parsing, so
    // callers may index the result up to count - 1.
    std::vector<int64_t> integers(const std::string& key, size_t count)
    {
        std::vector<std::string> items = splitList(raw(key));
        if (items.size() != count)
            fail(m_line, "'" + key + "': expected " + std::to_string(count) + " values");
        std::vector<int64_t> out;
        for (const std::string& item : items)
            out.push_back(parseInteger(item, key, INT32_MIN, INT32_MAX));
        return out;
    }
    // A comma-separated list of any length.
    std::vector<int64_t> list(const std::string& key, int64_t low, int64_t high)
    {
        std::vector<int64_t> out;
        for (const std::string& item : splitList(raw(key)))
            out.push_back(parseInteger(item, key, low, high));
        return out;
    }
    Rect rect(const std::string& key)
    {
        auto v = integers(key, 4);
        return { int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]) };
    }
    // "id:\"name\",..." or "frame:\"name\",..."
    std::vector<std::pair<uint32_t, std::string>> numberedNames(const std::string& key, int64_t high)
    {
        std::vector<std::pair<uint32_t, std::string>> out;
        for (const std::string& item : splitList(raw(key))) {
            // Splits at the first colon, which ends the number. Later colons belong to the name,
            // so 3:"a:b" gives 3 and a:b, and commas in the name survive because splitList
            // respects quotes.
            size_t colon = item.find(':');
            if (colon == std::string::npos)
                fail(m_line, "'" + key + "': expected number:\"name\"");
            out.emplace_back(uint32_t(parseInteger(item.substr(0, colon), key, 0, high)), string(item.substr(colon + 1), key));
        }
        return out;
    }
    NamedIds ids(const std::string& key)
    {
        NamedIds out;
        // The limit 0xffff passed here is what makes the narrowing to 16 bits below lossless.
        for (auto& [id, name] : numberedNames(key, 0xffff))
            out.emplace_back(uint16_t(id), name);
        return out;
    }
    // Refuses a misspelt field, or one that has no meaning beside the others, instead of ignoring
    // it. It has to run after the reader is done, since a field not yet looked up would count as
    // unknown.
    void finish()
    {
        for (const auto& [key, value] : m_line.fields) {
            if (!m_line.used[key])
                fail(m_line, "'" + key + "' is not a field of " + m_line.keyword);
        }
    }
    const Line& line() const { return m_line; }

private:
    // Not const, because looking up a value writes to 'used'. The Line must outlive this object.
    Line& m_line;
};

// The path commands of a shape or a glyph outline into 'shape'.
void readPath(Fields& f, const std::string& path, Shape& shape)
{
    // Cuts the path into words at spaces. Coordinates are joined by commas, so "M 10,20 l 5,0"
    // becomes four words: a command, its coordinates, and the same again.
    std::vector<std::string> words;
    for (size_t i = 0; i < path.size();) {
        while (i < path.size() && path[i] == ' ')
            ++i;
        size_t start = i;
        while (i < path.size() && path[i] != ' ')
            ++i;
        // Spaces at the end of the path leave start equal to i, and no empty word is stored for
        // them.
        if (i > start)
            words.push_back(path.substr(start, i - start));
    }
    // Reads the word at 'at' as exactly 'count' comma-separated integers. A command at the very
    // end of the path has no such word and is reported as missing its coordinates.
    auto coordinates = [&](size_t at, size_t count) {
        if (at >= words.size())
            fail(f.line(), "'path': missing coordinates");
        std::vector<std::string> items = splitList(words[at]);
        if (items.size() != count)
            fail(f.line(), "'path': expected " + std::to_string(count) + " coordinates");
        std::vector<int32_t> out;
        for (const std::string& item : items)
            out.push_back(int32_t(f.parseInteger(item, "path", INT32_MIN, INT32_MAX)));
        return out;
    };
    // Each command takes the word after it through ++i, and the loop's increment then lands on the
    // next command. In "F1 1 M 0,0" the command F1 at 0 takes word 1, and M at 2 takes word 3.
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "M") {
            auto v = coordinates(++i, 2);
            shape.moveTo(v[0], v[1]);
        } else if (w == "l") {
            auto v = coordinates(++i, 2);
            shape.lineBy(v[0], v[1]);
        } else if (w == "q") {
            auto v = coordinates(++i, 4);
            shape.curveBy(v[0], v[1], v[2], v[3]);
        } else if (w == "F0" || w == "F1" || w == "L") {
            auto v = coordinates(++i, 1);
            uint32_t index = uint32_t(v[0]);
            w == "F0" ? shape.fill0(index) : w == "F1" ? shape.fill1(index) : shape.line(index);
        } else {
            fail(f.line(), "'path': unknown command " + w);
        }
    }
}

// A rectangle and its optional minimum field width "rectBits".
Rect rectWithBits(Fields& f, const std::string& key)
{
    Rect r = f.rect(key);
    // Asking for "rectBits" here is also what makes the field acceptable on a line. Tags that read
    // their rectangle with Fields::rect alone have it refused by finish.
    r.minBits = int(f.integerOr("rectBits", 0, 0, 31));
    return r;
}

// Only 'bounds' is required. The style lists are filled before the path is read, though the path's
// style indices are not compared with their lengths.
Shape readShape(Fields& f)
{
    Shape shape;
    shape.bounds = rectWithBits(f, "bounds");
    if (f.has("edges"))
        shape.edgeBounds = f.rect("edges");
    shape.flags = uint8_t(f.integerOr("flags", 0, 0, 255));
    if (f.has("fills")) {
        for (const std::string& item : splitList(f.raw("fills")))
            shape.fills.push_back(f.colour(item, "fills"));
    }
    if (f.has("bitmapFills")) {
        // An item is a bitmap id and a fill type, such as 5:0x41, which gives bitmap 5 and type
        // 0x41. Types outside 0x40 to 0x43 are refused.
        for (const std::string& item : splitList(f.raw("bitmapFills"))) {
            size_t colon = item.find(':');
            if (colon == std::string::npos)
                fail(f.line(), "'bitmapFills': expected bitmap:type");
            Shape::BitmapFill fill;
            fill.bitmap = uint16_t(f.parseInteger(item.substr(0, colon), "bitmapFills", 0, 0xffff));
            fill.type = uint8_t(f.parseInteger(item.substr(colon + 1), "bitmapFills", 0x40, 0x43));
            shape.bitmapFills.push_back(fill);
        }
    }
    if (f.has("lines")) {
        // Splits at the first colon: 20:#ff0000 gives width 20 and an opaque red. The colour
        // itself contains no colon.
        for (const std::string& item : splitList(f.raw("lines"))) {
            size_t colon = item.find(':');
            if (colon == std::string::npos)
                fail(f.line(), "'lines': expected width:#colour");
            Shape::LineStyle style;
            style.width = uint16_t(f.parseInteger(item.substr(0, colon), "lines", 0, 0xffff));
            style.colour = f.colour(item.substr(colon + 1), "lines");
            shape.lines.push_back(style);
        }
    }
    // The path is quoted because it contains spaces, and str decodes it before readPath cuts it
    // into words.
    if (f.has("path"))
        readPath(f, f.str("path"), shape);
    return shape;
}

// One item of 'filters': kind/key=value/..., lists inside separated by ';'.
Filter readFilter(const Line& placement, const std::string& item)
{
    static const std::map<std::string, uint8_t> kKinds = {
        { "dropshadow", Filter::DropShadow }, { "blur", Filter::Blur }, { "glow", Filter::Glow },
        { "bevel", Filter::Bevel }, { "gradientglow", Filter::GradientGlow }, { "convolution", Filter::Convolution },
        { "colormatrix", Filter::ColorMatrix }, { "gradientbevel", Filter::GradientBevel }, { "raw", 0 },
    };
    // A filter item becomes a small Line of its own, so that the Fields methods and finish work on
    // it. It takes over the number of the placement's line, which makes errors inside the filter
    // point to the right place.
    Line line;
    line.number = placement.number;
    size_t slash = item.find('/');
    line.keyword = item.substr(0, slash);
    auto kind = kKinds.find(line.keyword);
    if (kind == kKinds.end())
        fail(placement, "'filters': unknown filter '" + line.keyword + "'");
    // For blur/blurX=4/quality=2 the first slash is at 4 and the next at 12, so the pair is the 7
    // characters from 5 on, "blurX=4". The last pair finds no further slash and runs to the end.
    // If a key is repeated, the last value stands.
    while (slash != std::string::npos) {
        size_t next = item.find('/', slash + 1);
        std::string pair = item.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        size_t equals = pair.find('=');
        if (equals == std::string::npos)
            fail(placement, "'filters': expected key=value, found '" + pair + "'");
        line.fields[pair.substr(0, equals)] = pair.substr(equals + 1);
        slash = next;
    }
    Fields f(line);
    Filter filter;
    filter.id = kind->second;
    // Semicolons separate these lists because commas already separate the filters themselves.
    // "0;128;255" gives three items. An empty value gives one empty item, not none, and the number
    // and colour parsers refuse it.
    auto list = [&](const std::string& key) {
        std::vector<std::string> items;
        std::string value = f.raw(key);
        for (size_t at = 0; at <= value.size();) {
            size_t semicolon = value.find(';', at);
            items.push_back(value.substr(at, semicolon == std::string::npos ? std::string::npos : semicolon - at));
            at = semicolon == std::string::npos ? value.size() + 1 : semicolon + 1;
        }
        return items;
    };
    // Converts through Filter::fixed, and leaves the default set by Filter in place when the key
    // is absent.
    auto fixed = [&](const std::string& key, uint32_t& out) {
        if (f.has(key))
            out = Filter::fixed(f.number(f.raw(key), key));
    };
    auto flag = [&](const std::string& key, bool& out) {
        if (f.has(key))
            out = f.integer(key, 0, 1) != 0;
    };
    // A raw filter carries its own id and bytes, and the id overwrites the 0 from the table. It
    // returns before the named settings are read, so finish refuses any of them on a raw item.
    if (line.keyword == "raw") {
        filter.id = uint8_t(f.integer("id", 0, 255));
        filter.raw = f.has("bytes") ? f.hex("bytes") : std::vector<uint8_t>();
        f.finish();
        return filter;
    }
    // From here on the settings are read alike for all the named kinds, whichever of them the kind
    // goes on to use.
    if (f.has("color"))
        filter.color = f.colour(f.raw("color"), "color");
    if (f.has("secondColor"))
        filter.secondColor = f.colour(f.raw("secondColor"), "secondColor");
    fixed("blurX", filter.blurX);
    fixed("blurY", filter.blurY);
    fixed("angle", filter.angle);
    fixed("distance", filter.distance);
    if (f.has("strength"))
        filter.strength = Filter::fixed8(f.number(f.raw("strength"), "strength"));
    flag("inner", filter.inner);
    flag("knockout", filter.knockout);
    flag("composite", filter.compositeSource);
    flag("onTop", filter.onTop);
    filter.quality = uint8_t(f.integerOr("quality", 1, 0, 31));
    if (f.has("colors"))
        for (const std::string& c : list("colors"))
            filter.colors.push_back(f.colour(c, "colors"));
    if (f.has("ratios"))
        for (const std::string& r : list("ratios"))
            filter.ratios.push_back(uint8_t(f.parseInteger(r, "ratios", 0, 255)));
    filter.matrixX = uint8_t(f.integerOr("matrixX", 0, 0, 255));
    filter.matrixY = uint8_t(f.integerOr("matrixY", 0, 0, 255));
    if (f.has("divisor"))
        filter.divisor = float(f.number(f.raw("divisor"), "divisor"));
    if (f.has("bias"))
        filter.bias = float(f.number(f.raw("bias"), "bias"));
    if (f.has("matrix"))
        for (const std::string& v : list("matrix"))
            filter.matrix.push_back(float(f.number(v, "matrix")));
    if (f.has("default"))
        filter.defaultColor = f.colour(f.raw("default"), "default");
    flag("preserveAlpha", filter.preserveAlpha);
    flag("clamp", filter.clamp);
    // Needed in addition to the finish of the placement's line, which sees just the one field
    // 'filters' and knows nothing of the keys inside it.
    f.finish();
    return filter;
}

// matrix=a,b,c,d,tx,ty: the scale and rotation as numbers, the translation in whole twips.
Matrix readMatrix(Fields& f)
{
    std::vector<std::string> items = splitList(f.raw("matrix"));
    // The count is checked first because the items are indexed directly below, up to items[5].
    if (items.size() != 6)
        fail(f.line(), "'matrix': expected a,b,c,d,tx,ty");
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = f.number(items[i], "matrix");
    return Matrix::fromDoubles(v[0], v[1], v[2], v[3], int32_t(f.parseInteger(items[4], "matrix", INT32_MIN, INT32_MAX)),
                               int32_t(f.parseInteger(items[5], "matrix", INT32_MIN, INT32_MAX)));
}

// Sets an optional part only if its key is present, so leaving a key out differs from writing a
// zero: ratio=0 stores a ratio and no 'ratio' stores none. 'depth' is the one required field.
Placement readPlacement(Fields& f)
{
    Placement p;
    p.version = int(f.integerOr("version", 2, 1, 4));
    p.depth = uint16_t(f.integer("depth", 0, 0xffff));
    if (f.has("id"))
        p.character = uint16_t(f.integer("id", 0, 0xffff));
    p.move = f.integerOr("move", 0, 0, 1) != 0;
    if (f.has("matrix"))
        p.matrix = readMatrix(f);
    if (f.has("cxform")) {
        // The four multipliers come first and the four added terms after them:
        // 256,256,256,256,10,0,0,0 sets each 'mul' to 256, add[0] to 10 and the other 'add' values
        // to 0.
        auto v = f.integers("cxform", 8);
        ColorTransform ct;
        for (int i = 0; i < 4; ++i) {
            ct.mul[i] = int16_t(v[i]);
            ct.add[i] = int16_t(v[4 + i]);
        }
        p.colorTransform = ct;
    }
    if (f.has("ratio"))
        p.ratio = uint16_t(f.integer("ratio", 0, 0xffff));
    if (f.has("name"))
        p.name = f.str("name");
    if (f.has("clipDepth"))
        p.clipDepth = uint16_t(f.integer("clipDepth", 0, 0xffff));
    if (f.has("class"))
        p.className = f.str("class");
    if (f.has("blend"))
        p.blendMode = uint8_t(f.integer("blend", 0, 255));
    if (f.has("cache"))
        p.cacheAsBitmap = uint8_t(f.integer("cache", 0, 255));
    if (f.has("visible"))
        p.visible = uint8_t(f.integer("visible", 0, 255));
    p.hasImage = f.integerOr("image", 0, 0, 1) != 0;
    if (f.has("background"))
        p.opaqueBackground = f.colour(f.raw("background"), "background");
    if (f.has("actions"))
        p.clipActions = f.hex("actions");
    if (f.has("metadata"))
        p.metadata = f.hex("metadata");
    // Either key makes a filter list present. The count is kept apart from the list, so
    // filterCount=3 beside a single filter, or with none, can be written down as such. An empty
    // "filters=" gives a list that is present but empty.
    if (f.has("filters") || f.has("filterCount")) {
        FilterList filters;
        if (f.has("filters"))
            for (const std::string& item : splitList(f.raw("filters")))
                filters.filters.push_back(readFilter(f.line(), item));
        if (f.has("filterCount"))
            filters.count = uint8_t(f.integer("filterCount", 0, 255));
        p.filters = filters;
    }
    return p;
}

// Reads a code body given either in full or by identifier. For 'bytes' it returns the body and
// leaves *id alone; for 'block' it fills *id, sets *isReference and returns an empty vector. Both
// pointers must be valid.
std::vector<uint8_t> blockOrBytes(Fields& f, bool* isReference, CompiledBlockId* id)
{
    // Equal answers mean that both keys are there or neither is, and both cases are errors.
    if (f.has("block") == f.has("bytes"))
        fail(f.line(), "give exactly one of 'block' and 'bytes'");
    if (f.has("bytes")) {
        *isReference = false;
        return f.hex("bytes");
    }
    std::vector<uint8_t> block = f.hex("block");
    // Must come before the copy, which writes as many bytes as the block has into an identifier of
    // fixed size.
    if (block.size() != id->size())
        fail(f.line(), "'block': a block identifier has 20 bytes");
    std::copy(block.begin(), block.end(), id->begin());
    *isReference = true;
    return {};
}

// DefineFont version=2|3 id=N name="n" [flags=N] [language=N] [glyphs=code:"path",...]
// [layout=ascent,descent,leading] [advances=N,...] [kerning=first:second:adjustment,...]
void readFont(Fields& f, TagList& tags)
{
    int version = int(f.integer("version", 2, 3));
    uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
    Font font;
    font.name = f.str("name");
    font.flags = uint8_t(f.integerOr("flags", 0, 0, 255));
    font.language = uint8_t(f.integerOr("language", 1, 0, 255));
    if (f.has("glyphs")) {
        for (auto& [code, path] : f.numberedNames("glyphs", 0xffff)) {
            Font::Glyph g;
            g.code = uint16_t(code);
            // A glyph has no field for fills, so its outline gets a single default one here,
            // before the path that may select it is read.
            g.outline.fills = { Rgba {} };
            readPath(f, path, g.outline);
            font.glyphs.push_back(g);
        }
    }
    if (f.has("layout")) {
        auto v = f.integers("layout", 3);
        font.layout = true;
        font.ascent = int16_t(v[0]);
        font.descent = int16_t(v[1]);
        font.leading = int16_t(v[2]);
    }
    if (f.has("advances")) {
        std::vector<int64_t> advances = f.list("advances", INT16_MIN, INT16_MAX);
        // Has to follow the reading of the glyphs, since advances are matched to them by position.
        // With no glyphs, just an empty list passes.
        if (advances.size() != font.glyphs.size())
            fail(f.line(), "'advances': one per glyph");
        for (size_t i = 0; i < advances.size(); ++i)
            font.glyphs[i].advance = int16_t(advances[i]);
    }
    if (f.has("kerning")) {
        for (const std::string& item : splitList(f.raw("kerning"))) {
            // If the first colon is missing, 'b' takes over npos from 'a', so one test covers both
            // colons. For 65:86:-80 the colons are at 2 and 5, which gives the pair 65 and 86 and
            // an adjustment of -80.
            size_t a = item.find(':'), b = a == std::string::npos ? a : item.find(':', a + 1);
            if (b == std::string::npos)
                fail(f.line(), "'kerning': expected first:second:adjustment");
            font.kerning.push_back({ uint16_t(f.parseInteger(item.substr(0, a), "kerning", 0, 0xffff)),
                                     uint16_t(f.parseInteger(item.substr(a + 1, b - a - 1), "kerning", 0, 0xffff)),
                                     int16_t(f.parseInteger(item.substr(b + 1), "kerning", INT16_MIN, INT16_MAX)) });
        }
    }
    tags.defineFont(version, id, font);
}

// DefineEditText id=N bounds=xmin,xmax,ymin,ymax [flags=N] [font=N height=N | class="C" height=N]
// [color=#rrggbbaa] [maxLength=N] [layout=align,left,right,indent,leading] [variable="v"] [text="t"]
// [raw=<hex>]
void readEditText(Fields& f, TagList& tags)
{
    const uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
    EditText t;
    t.bounds = f.rect("bounds");
    // Raw bytes stand in for all the fields after the bounds. They return early, so finish refuses
    // a line that has 'raw' together with 'flags', 'text' and the like.
    if (f.has("raw")) {
        t.raw = f.hex("raw");
        tags.defineEditText(id, t);
        return;
    }
    t.flags = uint16_t(f.integerOr("flags", 0, 0, 0xffff));
    // 'font' takes precedence, and a 'class' next to it stays unread and is then refused by
    // finish. So the two cannot be combined by mistake.
    if (f.has("font"))
        t.font = uint16_t(f.integer("font", 0, 0xffff));
    else if (f.has("class"))
        t.fontClass = f.str("class");
    // The height belongs to the font: it is required once a font or class is set, and a line with
    // a height but neither of them is refused by finish.
    if (t.font || t.fontClass)
        t.height = uint16_t(f.integer("height", 0, 0xffff));
    if (f.has("color"))
        t.colour = f.colour(f.raw("color"), "color");
    if (f.has("maxLength"))
        t.maxLength = uint16_t(f.integer("maxLength", 0, 0xffff));
    if (f.has("layout")) {
        auto v = f.integers("layout", 5);
        t.layout = EditText::Layout { uint8_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), int16_t(v[3]), int16_t(v[4]) };
    }
    if (f.has("variable"))
        t.variableName = f.str("variable");
    if (f.has("text"))
        t.initialText = f.str("text");
    tags.defineEditText(id, t);
}

// Splits on one character.
std::vector<std::string> splitOn(const std::string& value, char separator)
{
    // Unlike splitList it knows no quotes and gives at least one item, even for an empty value.
    // "a;" gives "a" and an empty string.
    std::vector<std::string> items;
    for (size_t at = 0;;) {
        size_t next = value.find(separator, at);
        items.push_back(value.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return items;
        at = next + 1;
    }
}

// runs=run;run;... with each run key=value/key=value/... of font, height,
// color, x, y, flags and glyphs=index:advance+index:advance...
void readText(Fields& f, TagList& tags)
{
    int version = int(f.integer("version", 1, 2));
    uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
    Text text;
    text.bounds = f.rect("bounds");
    if (f.has("matrix"))
        text.matrix = readMatrix(f);
    if (f.has("glyphBits"))
        text.glyphBits = uint8_t(f.integer("glyphBits", 0, 255));
    if (f.has("advanceBits"))
        text.advanceBits = uint8_t(f.integer("advanceBits", 0, 255));
    if (f.has("runs")) {
        // Three separators nest here: ';' between runs, '/' between the fields of a run and '+'
        // between its glyphs. An empty run, as after a trailing ';', has no '=' and is refused, so
        // a text without runs leaves the key out.
        for (const std::string& item : splitOn(f.raw("runs"), ';')) {
            Text::Run run;
            for (const std::string& field : splitOn(item, '/')) {
                const size_t eq = field.find('=');
                if (eq == std::string::npos)
                    fail(f.line(), "'runs': expected key=value, found '" + field + "'");
                // These keys never enter the Line's map, so finish cannot check them. The chain
                // below ends in an error of its own for an unknown key.
                const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
                if (key == "font")
                    run.font = uint16_t(f.parseInteger(value, "font", 0, 0xffff));
                else if (key == "height")
                    run.height = uint16_t(f.parseInteger(value, "height", 0, 0xffff));
                else if (key == "color")
                    run.colour = f.colour(value, "color");
                else if (key == "x")
                    run.x = int16_t(f.parseInteger(value, "x", INT16_MIN, INT16_MAX));
                else if (key == "y")
                    run.y = int16_t(f.parseInteger(value, "y", INT16_MIN, INT16_MAX));
                else if (key == "flags")
                    run.flags = uint8_t(f.parseInteger(value, "flags", 0, 255));
                else if (key == "glyphs") {
                    // 4:120+7:95 appends glyph 4 with advance 120 and glyph 7 with advance 95.
                    // Advances may be negative, indices may not.
                    for (const std::string& entry : splitOn(value, '+')) {
                        const size_t colon = entry.find(':');
                        if (colon == std::string::npos)
                            fail(f.line(), "'glyphs': expected index:advance");
                        run.glyphs.push_back({ uint32_t(f.parseInteger(entry.substr(0, colon), "glyphs", 0, UINT32_MAX)),
                                               int32_t(f.parseInteger(entry.substr(colon + 1), "glyphs", INT32_MIN, INT32_MAX)) });
                    }
                } else
                    fail(f.line(), "'runs': unknown key '" + key + "'");
            }
            // 255 is the largest count that a single byte holds. A longer run has to be split in
            // two.
            if (run.glyphs.size() > 255)
                fail(f.line(), "'runs': at most 255 glyphs a run");
            text.runs.push_back(run);
        }
    }
    tags.defineText(version, id, text);
}

// One tag line into 'tags'; false for a keyword this level does not know.
bool readTag(Fields& f, TagList& tags)
{
    const std::string& k = f.line().keyword;
    // The long form must be requested before the tag is written. 'Tag' is left out because it
    // passes its own 'long' along with the call, and 'Bytes' because it does not take the field,
    // so that finish refuses it there.
    if (k != "Tag" && k != "Bytes" && f.integerOr("long", 0, 0, 1))
        tags.longForm();
    if (k == "FileAttributes") {
        tags.fileAttributes(uint32_t(f.integer("flags", 0, UINT32_MAX)));
    } else if (k == "SetBackgroundColor") {
        tags.setBackgroundColor(f.colour(f.raw("color"), "color"));
    } else if (k == "ShowFrame") {
        tags.showFrame();
    } else if (k == "End") {
        tags.end();
    } else if (k == "FrameLabel") {
        tags.frameLabel(f.str("name"), f.integerOr("anchor", 0, 0, 1) != 0);
    } else if (k == "SceneLabels") {
        // Both lists may be missing and are then written empty. Their numbers use the whole 32-bit
        // range, unlike the 16-bit ids of 'symbols' and 'assets'.
        auto scenes = f.has("scenes") ? f.numberedNames("scenes", UINT32_MAX) : std::vector<std::pair<uint32_t, std::string>>();
        auto labels = f.has("labels") ? f.numberedNames("labels", UINT32_MAX) : std::vector<std::pair<uint32_t, std::string>>();
        tags.sceneAndFrameLabelData(scenes, labels);
    } else if (k == "DefineShape") {
        int version = int(f.integerOr("version", 1, 1, 4));
        uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
        tags.defineShape(version, id, readShape(f));
    } else if (k == "PlaceObject") {
        tags.placeObject(readPlacement(f));
    } else if (k == "RemoveObject") {
        tags.removeObject(uint16_t(f.integer("id", 0, 0xffff)), uint16_t(f.integer("depth", 0, 0xffff)));
    } else if (k == "RemoveObject2") {
        tags.removeObject2(uint16_t(f.integer("depth", 0, 0xffff)));
    } else if (k == "DoTVX" || k == "DoTVX2") {
        bool reference = false;
        CompiledBlockId id {};
        std::vector<uint8_t> bytes = blockOrBytes(f, &reference, &id);
        if (k == "DoTVX") {
            // 'flags' and 'name' are read in the other branch alone, so finish refuses them on a
            // DoTVX line.
            reference ? tags.doTvxReference(id) : tags.doTvxBytes(bytes);
        } else {
            uint32_t flags = uint32_t(f.integerOr("flags", 1, 0, UINT32_MAX));
            std::string name = f.has("name") ? f.str("name") : std::string();
            if (reference) {
                // In this tag a reference is a body of its own: four zero bytes followed by the 20
                // bytes of the identifier, 24 in all.
                std::vector<uint8_t> form { 0, 0, 0, 0 };
                form.insert(form.end(), id.begin(), id.end());
                tags.doTvx2(flags, name, form);
            } else {
                tags.doTvx2(flags, name, bytes);
            }
        }
    } else if (k == "SymbolClass") {
        tags.symbolClass(f.ids("symbols"));
    } else if (k == "ExportAssets") {
        tags.exportAssets(f.ids("assets"));
    } else if (k == "ImportAssets2") {
        tags.importAssets2(f.str("url"), f.ids("assets"));
    } else if (k == "DefineBinaryData") {
        uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
        std::vector<uint8_t> data;
        // 'text' wins over 'bytes', and a 'bytes' left beside it is refused by finish. With \x
        // escapes a text can hold any byte value.
        if (f.has("text")) {
            std::string text = f.str("text");
            data.assign(text.begin(), text.end());
        } else {
            data = f.hex("bytes");
        }
        tags.defineBinaryData(id, data);
    } else if (k == "JPEGTables") {
        tags.jpegTables(f.hex("bytes"));
    } else if (k == "DefineBits") {
        tags.defineBits(uint16_t(f.integer("id", 0, 0xffff)), f.hex("bytes"));
    } else if (k == "DefineBitsJPEG") {
        int version = int(f.integer("version", 2, 4));
        uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
        std::vector<uint8_t> image = f.hex("image");
        std::vector<uint8_t> alpha = f.has("alpha") ? f.hex("alpha") : std::vector<uint8_t>();
        // 'deblocking' is looked up for version 4 alone, so finish refuses it on the other
        // versions.
        if (version == 2)
            tags.defineBitsJpeg2(id, image);
        else if (version == 3)
            tags.defineBitsJpeg3(id, image, alpha);
        else
            tags.defineBitsJpeg4(id, image, uint16_t(f.integerOr("deblocking", 0, 0, 0xffff)), alpha);
    } else if (k == "DefineBitsLossless") {
        uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
        bool withAlpha = f.integerOr("alpha", 0, 0, 1) != 0;
        LosslessBitmap bitmap;
        bitmap.format = uint8_t(f.integer("format", 3, 5));
        bitmap.width = uint16_t(f.integer("width", 0, 0xffff));
        bitmap.height = uint16_t(f.integer("height", 0, 0xffff));
        if (f.has("colors"))
            for (const std::string& item : splitList(f.raw("colors")))
                bitmap.colours.push_back(f.colour(item, "colors"));
        bitmap.rows = f.hex("rows");
        tags.defineBitsLossless(id, withAlpha, bitmap);
    } else if (k == "DefineFont") {
        readFont(f, tags);
    } else if (k == "DefineEditText") {
        readEditText(f, tags);
    } else if (k == "DefineText") {
        readText(f, tags);
    } else if (k == "CSMTextSettings") {
        std::optional<size_t> cut;
        if (f.has("cut"))
            cut = size_t(f.integer("cut", 0, 10));
        tags.csmTextSettings(uint16_t(f.integer("id", 0, 0xffff)), uint8_t(f.integerOr("renderer", 1, 0, 3)),
                             uint8_t(f.integerOr("gridFit", 1, 0, 7)),
                             float(f.has("thickness") ? f.number(f.raw("thickness"), "thickness") : 0),
                             float(f.has("sharpness") ? f.number(f.raw("sharpness"), "sharpness") : 0), cut);
    } else if (k == "DefineFontAlignZones") {
        std::vector<TagList::GlyphZones> glyphs;
        if (f.has("zones"))
            for (const std::string& item : splitList(f.raw("zones"))) {
                // The five parts are a position and a range for x, the same for y, and a mask. The
                // count is checked before parts[0] to parts[4] are indexed.
                const std::vector<std::string> parts = splitOn(item, ':');
                if (parts.size() != 5)
                    fail(f.line(), "'zones': expected x:xrange:y:yrange:mask");
                TagList::GlyphZones g;
                g.x = { uint16_t(f.parseInteger(parts[0], "zones", 0, 0xffff)), uint16_t(f.parseInteger(parts[1], "zones", 0, 0xffff)) };
                g.y = { uint16_t(f.parseInteger(parts[2], "zones", 0, 0xffff)), uint16_t(f.parseInteger(parts[3], "zones", 0, 0xffff)) };
                g.mask = uint8_t(f.parseInteger(parts[4], "zones", 0, 255));
                glyphs.push_back(g);
            }
        tags.defineFontAlignZones(uint16_t(f.integer("id", 0, 0xffff)), uint8_t(f.integerOr("hint", 0, 0, 3)), glyphs);
    } else if (k == "DefineFont4") {
        // DefineFont4 id=N name="n" [flags=N] [data=HEX]
        tags.defineFont4(uint16_t(f.integer("id", 0, 0xffff)), uint8_t(f.integerOr("flags", 0, 0, 255)), f.str("name"),
                         f.has("data") ? f.hex("data") : std::vector<uint8_t>());
    } else if (k == "DefineFontInfo") {
        std::vector<uint16_t> codes;
        if (f.has("codes"))
            for (int64_t c : f.list("codes", 0, 0xffff))
                codes.push_back(uint16_t(c));
        tags.defineFontInfo(int(f.integer("version", 1, 2)), uint16_t(f.integer("id", 0, 0xffff)), f.str("name"),
                            uint8_t(f.integerOr("flags", 0, 0, 255)), uint8_t(f.integerOr("language", 1, 0, 255)), codes);
    } else if (k == "DefineButton2" || k == "DefineButton") {
        std::vector<ButtonRecord> records;
        // 'records' must be present but may be empty, which gives a button without records.
        for (const std::string& item : splitList(f.raw("records"))) {
            std::vector<std::string> parts;
            for (size_t at = 0;;) {
                size_t colon = item.find(':', at);
                parts.push_back(item.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
                if (colon == std::string::npos)
                    break;
                at = colon + 1;
            }
            if (parts.size() != 3)
                fail(f.line(), "'records': expected states:id:depth");
            ButtonRecord r;
            // The states are limited to 0 to 15, that is to four bits. An item such as 15:3:1 sets
            // all four for character 3 at depth 1.
            r.states = uint8_t(f.parseInteger(parts[0], "records", 0, 15));
            r.character = uint16_t(f.parseInteger(parts[1], "records", 0, 0xffff));
            r.depth = uint16_t(f.parseInteger(parts[2], "records", 0, 0xffff));
            records.push_back(r);
        }
        const uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
        // 'menu' is looked up for DefineButton2 alone, and is refused by finish on a DefineButton
        // line.
        if (k == "DefineButton")
            tags.defineButton(id, records);
        else
            tags.defineButton2(id, f.integerOr("menu", 0, 0, 1) != 0, records);
    } else if (k == "DefineMorphShape") {
        const int version = int(f.integerOr("version", 1, 1, 2));
        const uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
        const Rect start = f.rect("bounds");
        // Without 'endBounds' the shape ends with the rectangle it started with.
        const Rect end = f.has("endBounds") ? f.rect("endBounds") : start;
        // Without 'bytes' a body is built from a default MorphBody, and morphBody is told whether
        // the tag is version 2, so the body and the version written below must stay in step.
        const std::vector<uint8_t> body = f.has("bytes") ? f.hex("bytes") : morphBody(MorphBody(), version == 2);
        tags.defineMorphShape(version, id, start, end, body, uint8_t(f.integerOr("flags", 0, 0, 255)));
    } else if (k == "DefineVideoStream") {
        tags.defineVideoStream(uint16_t(f.integer("id", 0, 0xffff)), uint16_t(f.integer("frames", 0, 0xffff)),
                               uint16_t(f.integer("width", 0, 0xffff)), uint16_t(f.integer("height", 0, 0xffff)),
                               uint8_t(f.integerOr("flags", 0, 0, 255)), uint8_t(f.integerOr("codec", 2, 0, 255)));
    } else if (k == "VideoFrame") {
        tags.videoFrame(uint16_t(f.integer("id", 0, 0xffff)), uint16_t(f.integer("frame", 0, 0xffff)),
                        f.has("bytes") ? f.hex("bytes") : std::vector<uint8_t>());
    } else if (k == "EnableDebugger" || k == "EnableDebugger2") {
        const std::string password = f.has("password") ? f.str("password") : std::string();
        if (k == "EnableDebugger")
            tags.enableDebugger(password);
        else
            tags.enableDebugger2(password);
    } else if (k == "EnableTelemetry") {
        tags.enableTelemetry(f.has("digest") ? f.hex("digest") : std::vector<uint8_t>());
    } else if (k == "DoAction") {
        tags.doAction(f.hex("bytes"));
    } else if (k == "DoInitAction") {
        tags.doInitAction(uint16_t(f.integer("id", 0, 0xffff)), f.hex("bytes"));
    } else if (k == "FreeCharacter") {
        tags.freeCharacter(uint16_t(f.integer("id", 0, 0xffff)));
    } else if (k == "SetTabIndex") {
        tags.setTabIndex(uint16_t(f.integer("depth", 0, 0xffff)), uint16_t(f.integer("index", 0, 0xffff)));
    } else if (k == "ImportAssets") {
        tags.importAssets(f.str("url"), f.ids("assets"));
    } else if (k == "ScriptLimits") {
        tags.scriptLimits(uint16_t(f.integer("depth", 0, 0xffff)), uint16_t(f.integer("timeout", 0, 0xffff)));
    } else if (k == "BitmapShape") {
        tags.bitmapShape(uint16_t(f.integer("id", 0, 0xffff)), uint16_t(f.integer("depth", 0, 0xffff)), rectWithBits(f, "bounds"));
    } else if (k == "SoundStreamHead") {
        // Read into a variable first because it is also the fallback for 'playback', and C++ does
        // not fix the order in which the arguments of a call are evaluated.
        const uint8_t stream = uint8_t(f.integer("stream", 0, 0xff));
        tags.soundStreamHead(uint8_t(f.integerOr("playback", stream, 0, 0xff)), stream, uint16_t(f.integer("samples", 0, 0xffff)),
                             int16_t(f.integerOr("latency", 0, INT16_MIN, INT16_MAX)));
    } else if (k == "SoundStreamBlock") {
        const uint16_t samples = uint16_t(f.integer("samples", 0, 0xffff));
        // zeros=N stands for N zero bytes, which saves writing out long blank data. If it is
        // given, 'bytes' stays unread and finish refuses it.
        const std::vector<uint8_t> data = f.has("zeros") ? std::vector<uint8_t>(size_t(f.integer("zeros", 0, 0xffffff)), 0) : f.hex("bytes");
        // 'seek' defaults to the number of samples in the block, not to zero.
        tags.soundStreamBlock(samples, uint16_t(f.integerOr("seek", samples, 0, 0xffff)), data);
    } else if (k == "DefineSound") {
        const uint16_t id = uint16_t(f.integer("id", 0, 0xffff));
        // file=PATH holds the sound's bytes: an MP3 file read like mp3=, or,
        // with format= (the format byte) and samples=, the data as it is.
        const bool fromFile = f.has("file");
        // 'format' decides how a file is taken: without it the file is read as MP3, with it the
        // bytes are stored unread and 'samples' must be given. If 'mp3' stands beside 'file', the
        // file is used and finish refuses 'mp3'.
        if (f.has("mp3") || (fromFile && !f.has("format"))) {
            try {
                tags.defineSoundMp3(id, fromFile ? f.fileBytes("file") : f.hex("mp3"), uint16_t(f.integerOr("seek", 0, 0, 0xffff)));
            } catch (const std::invalid_argument& e) {
                f.error(e.what());
            }
        } else if (fromFile) {
            tags.defineSound(id, uint8_t(f.integer("format", 0, 0xff)), uint32_t(f.integer("samples", 0, UINT32_MAX)), f.fileBytes("file"));
        } else {
            tags.defineSound(id, uint8_t(f.integer("flags", 0, 0xff)), uint32_t(f.integer("samples", 0, UINT32_MAX)), f.hex("bytes"));
        }
    } else if (k == "DefineSoundWithFlags") {
        tags.defineSoundWithFlags(uint16_t(f.integer("id", 0, 0xffff)), uint8_t(f.integer("format", 0, 0xff)),
                                  uint32_t(f.integer("samples", 0, UINT32_MAX)), uint16_t(f.integerOr("seek", 0, 0, 0xffff)), f.hex("bytes"));
    } else if (k == "Tag") {
        // Writes a tag by its number, including ones that have no keyword here. The limit 1023 is
        // the largest number that ten bits hold.
        tags.raw(uint16_t(f.integer("code", 0, 1023)), f.has("bytes") ? f.hex("bytes") : std::vector<uint8_t>(),
                 f.integerOr("long", 0, 0, 1) != 0);
    } else if (k == "Bytes") {
        tags.rawBytes(f.hex("bytes"));
    } else {
        // The caller turns this into the error for an unknown tag, as it has the line at hand.
        return false;
    }
    return true;
}

// Sets up the writer from the 'movie' line. 'version', 'frame' and 'rate' are required; 'frames'
// and 'length' change something only when given.
void readMovieLine(Fields& f, TextMovie& movie)
{
    uint8_t version = uint8_t(f.integer("version", 1, 255));
    Rect frame = rectWithBits(f, "frame");
    double rate = f.number(f.raw("rate"), "rate");
    if (rate < 0 || rate >= 256)
        fail(f.line(), "'rate' must lie in 0 .. 255.996");
    // The rate is stored in steps of 1/256, rounded to the nearest: 12.5 gives 3200, and 29.97
    // gives 7672 from 7672.32. The assignment replaces the whole writer, so no tag may be written
    // before this line.
    movie.writer = QvxWriter(version, frame, uint16_t(std::lround(rate * 256)));
    // Must follow the assignment above, which would otherwise throw the count away with the old
    // writer.
    if (f.has("frames"))
        movie.writer.setFrameCount(uint16_t(f.integer("frames", 0, 0xffff)));
    if (f.has("length"))
        movie.options.totalLength = uint32_t(f.integer("length", 0, UINT32_MAX));
}

} // namespace

// Builds the movie in a local object and returns it at the end, so an error on any line leaves the
// caller with an exception and no half-read movie.
TextMovie readMovieText(std::string_view text)
{
    TextMovie movie;
    bool sawMovie = false;
    // A sprite under construction. Its tags are gathered here because defineSprite takes the
    // finished list in one call. 'line' remembers where it was opened, for the error when it is
    // never closed.
    struct OpenSprite {
        uint16_t id;
        std::optional<uint16_t> frames;
        TagList tags;
        int line;
    };
    // Null outside a sprite. This pointer alone decides where the tag lines go.
    std::unique_ptr<OpenSprite> sprite;
    int number = 0;
    size_t at = 0;
    // The bound is <= so that an empty text still makes one pass, and a last line without a
    // newline is read like the others. Setting 'at' to size + 1 is what ends the loop.
    while (at <= text.size()) {
        size_t newline = text.find('\n', at);
        std::string_view raw = text.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at);
        at = newline == std::string_view::npos ? text.size() + 1 : newline + 1;
        // Counted before blank lines and comments are skipped, so the numbers in messages agree
        // with the lines of the text, starting at 1.
        ++number;
        size_t first = raw.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || raw[first] == '#')
            continue;
        Line line = splitLine(number, raw);
        Fields f(line);
        if (line.keyword == "movie") {
            // A second line would replace the writer and lose the tags written so far.
            if (sawMovie)
                fail(line, "a second 'movie' line");
            readMovieLine(f, movie);
            sawMovie = true;
        } else if (!sawMovie) {
            fail(line, "the first line must be 'movie'");
        } else if (line.keyword == "Sprite") {
            // A single sprite can be open at a time, since a new one would replace the open one
            // along with its tags.
            if (sprite)
                fail(line, "sprites do not nest");
            sprite = std::make_unique<OpenSprite>();
            sprite->id = uint16_t(f.integer("id", 0, 0xffff));
            if (f.has("frames"))
                sprite->frames = uint16_t(f.integer("frames", 0, 0xffff));
            sprite->line = number;
        } else if (line.keyword == "EndSprite") {
            if (!sprite)
                fail(line, "EndSprite without Sprite");
            // The sprite enters the movie here, at its end and not at its start, so tags that it
            // refers to belong before this point. The reset sends the following lines back to the
            // movie.
            movie.writer.defineSprite(sprite->id, sprite->tags, sprite->frames);
            sprite.reset();
        } else if (!readTag(f, sprite ? sprite->tags : static_cast<TagList&>(movie.writer))) {
            fail(line, "unknown tag '" + line.keyword + "'");
        }
        // Runs for 'movie', Sprite and EndSprite lines as well. By now the tag has already been
        // written, which does no harm because the exception discards the whole movie.
        f.finish();
    }
    // Reached when the text holds nothing but blank lines and comments. 'number' is then the last
    // line.
    if (!sawMovie)
        throw QvxTextError(number, "no 'movie' line");
    // Reports the line that opened the sprite, as the end of the text would say little about which
    // one is open.
    if (sprite)
        throw QvxTextError(sprite->line, "Sprite without EndSprite");
    return movie;
}

} // namespace qvx
