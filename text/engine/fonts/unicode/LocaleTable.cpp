// The locale rows and their lookup.

#include "text/engine/fonts/unicode/LocaleTable.h"

namespace fontengine {
namespace {

constexpr LocaleEntry entry(const char* language, const char* region, uint8_t flags, const char* tag)
{
    LocaleEntry e {};
    for (int i = 0; i < 4 && language[i]; ++i)
        e.language[i] = language[i];
    for (int i = 0; i < 3 && region[i]; ++i)
        e.region[i] = region[i];
    e.flags = flags;
    e.otTag = uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16
        | uint32_t(uint8_t(tag[2])) << 8 | uint32_t(uint8_t(tag[3]));
    return e;
}

// Regional rows follow their plain language: the lookup scans backwards.
constexpr LocaleEntry kLocales[] = {
    entry("", "", 0, "dflt"),
    entry("af", "", 0, "AFK "),
    entry("am", "", 0, "AMH "),
    entry("ar", "", 1, "ARA "),
    entry("arn", "", 0, "MAP "),
    entry("as", "", 0, "ASM "),
    entry("az", "", 2, "AZE "),
    entry("ba", "", 0, "BSH "),
    entry("be", "", 0, "BEL "),
    entry("bg", "", 0, "BGR "),
    entry("bin", "", 0, "EDO "),
    entry("bn", "", 0, "BEN "),
    entry("bo", "", 0, "TIB "),
    entry("br", "", 0, "BRE "),
    entry("bs", "", 0, "BOS "),
    entry("ca", "", 0, "CAT "),
    entry("chr", "", 0, "CHR "),
    entry("co", "", 0, "COS "),
    entry("cs", "", 0, "CSY "),
    entry("cy", "", 0, "WEL "),
    entry("da", "", 0, "DAN "),
    entry("de", "", 0, "DEU "),
    entry("dsb", "", 0, "SOR "),
    entry("dv", "", 1, "DHV "),
    entry("dz", "", 0, "DZN "),
    entry("el", "", 0, "ELL "),
    entry("en", "", 0, "ENG "),
    entry("es", "", 0, "ESP "),
    entry("et", "", 0, "ETI "),
    entry("eu", "", 0, "EUQ "),
    entry("fa", "", 0, "FAR "),
    entry("fi", "", 0, "FIN "),
    entry("fil", "", 0, "PIL "),
    entry("fo", "", 0, "FOS "),
    entry("fr", "", 0, "FRA "),
    entry("fy", "", 0, "FRI "),
    entry("ga", "", 0, "GAE "),
    entry("gd", "", 0, "GAE "),
    entry("gl", "", 0, "GAL "),
    entry("gn", "", 0, "GUA "),
    entry("gu", "", 0, "GUJ "),
    entry("ha", "", 0, "HAU "),
    entry("haw", "", 0, "HAW "),
    entry("he", "", 1, "IWR "),
    entry("hi", "", 0, "HIN "),
    entry("hr", "", 0, "HRV "),
    entry("hsb", "", 0, "SOR "),
    entry("hu", "", 0, "HUN "),
    entry("hy", "", 0, "HYE "),
    entry("id", "", 0, "IND "),
    entry("ig", "", 0, "IBO "),
    entry("ii", "", 0, "MYI "),
    entry("is", "", 0, "ISL "),
    entry("it", "", 0, "ITA "),
    entry("iu", "", 0, "INU "),
    entry("iw", "", 1, "IWR "),
    entry("ja", "", 0, "JAN "),
    entry("ji", "", 0, "JII "),
    entry("ka", "", 0, "KAT "),
    entry("kk", "", 0, "KAZ "),
    entry("kl", "", 0, "GRN "),
    entry("km", "", 0, "KHM "),
    entry("kn", "", 0, "KAN "),
    entry("ko", "", 0, "KOR "),
    entry("kok", "", 0, "KOK "),
    entry("kr", "", 0, "KNR "),
    entry("ks", "", 0, "KSH "),
    entry("ky", "", 0, "KIR "),
    entry("la", "", 0, "LAT "),
    entry("lb", "", 0, "LTZ "),
    entry("lo", "", 0, "LAO "),
    entry("lt", "", 0, "LTH "),
    entry("lv", "", 0, "LVI "),
    entry("mg", "", 0, "MLG "),
    entry("mi", "", 0, "MRI "),
    entry("mk", "", 0, "MKD "),
    entry("ml", "", 0, "MAL "),
    entry("mn", "", 0, "MNG "),
    entry("mni", "", 0, "MNI "),
    entry("mo", "", 0, "MOL "),
    entry("mr", "", 0, "MAR "),
    entry("ms", "", 0, "MLY "),
    entry("mt", "", 0, "MTS "),
    entry("my", "", 0, "BRM "),
    entry("ne", "", 0, "NEP "),
    entry("nl", "", 0, "NLD "),
    entry("no", "", 0, "NOR "),
    entry("nso", "", 0, "SOT "),
    entry("oc", "", 0, "OCI "),
    entry("om", "", 0, "ORO "),
    entry("or", "", 0, "ORI "),
    entry("pa", "", 0, "PAN "),
    entry("pap", "", 0, "PAP "),
    entry("pl", "", 0, "PLK "),
    entry("ps", "", 0, "PAS "),
    entry("pt", "", 0, "PTG "),
    entry("qu", "", 0, "QUB "),
    entry("rm", "", 0, "RMS "),
    entry("ro", "", 0, "ROM "),
    entry("ru", "", 0, "RUS "),
    entry("rw", "", 0, "KIN "),
    entry("sa", "", 0, "SAN "),
    entry("sah", "", 0, "YAK "),
    entry("sd", "", 0, "SND "),
    entry("se", "", 0, "NSM "),
    entry("si", "", 0, "SNH "),
    entry("sk", "", 0, "SKY "),
    entry("sl", "", 0, "SLV "),
    entry("sma", "", 0, "SSM "),
    entry("smj", "", 0, "LSM "),
    entry("smn", "", 0, "ISM "),
    entry("sms", "", 0, "SKS "),
    entry("so", "", 0, "SML "),
    entry("sq", "", 0, "SQI "),
    entry("sr", "", 0, "SRB "),
    entry("st", "", 0, "SXT "),
    entry("sv", "", 0, "SVE "),
    entry("sw", "", 0, "SWK "),
    entry("syr", "", 1, "SYR "),
    entry("ta", "", 0, "TAM "),
    entry("te", "", 0, "TEL "),
    entry("tg", "", 0, "TAJ "),
    entry("th", "", 0, "THA "),
    entry("ti", "", 0, "TGY "),
    entry("tk", "", 0, "TKM "),
    entry("tn", "", 0, "TNA "),
    entry("tr", "", 2, "TRK "),
    entry("ts", "", 0, "TSG "),
    entry("tt", "", 0, "TAT "),
    entry("ug", "", 0, "UYG "),
    entry("uk", "", 0, "UKR "),
    entry("ur", "", 1, "URD "),
    entry("uz", "", 0, "UZB "),
    entry("ve", "", 0, "VEN "),
    entry("vi", "", 0, "VIT "),
    entry("wo", "", 0, "WLF "),
    entry("xh", "", 0, "XHS "),
    entry("yo", "", 0, "YBA "),
    entry("zh", "", 0, "ZHS "),
    entry("zh", "CN", 0, "ZHS "),
    entry("zh", "HK", 0, "ZHS "),
    entry("zh", "MO", 0, "ZHS "),
    entry("zh", "TW", 0, "ZHT "),
    entry("zu", "", 0, "ZUL "),
};
static_assert(sizeof(kLocales) / sizeof(kLocales[0]) == LocaleTable::kEntryCount);

size_t boundedLength(const char* text, size_t limit)
{
    size_t n = 0;
    while (n < limit && text[n])
        ++n;
    return n;
}

bool isSeparator(char c) { return c == '-' || c == '_' || c == '\0'; }

size_t subtagEnd(const char* text, size_t from, size_t length)
{
    while (from < length && !isSeparator(text[from]))
        ++from;
    return from;
}

bool sameBytes(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

const LocaleEntry* LocaleTable::entries() { return kLocales; }

const LocaleEntry* LocaleTable::fromString(const char* text, size_t length)
{
    if (!text)
        length = 0;
    size_t languageLength = subtagEnd(text, 0, length);
    size_t pos = languageLength;
    if (pos < length && text[pos] != '\0') {
        size_t next = subtagEnd(text, pos + 1, length);
        if (next - (pos + 1) == 4)
            pos = next;  // a script subtag
    }
    const char* region = nullptr;
    size_t regionLength = 0;
    if (pos < length && (text[pos] == '-' || text[pos] == '_')) {
        size_t next = subtagEnd(text, pos + 1, length);
        if (next - (pos + 1) == 2 || next - (pos + 1) == 3) {
            region = text + pos + 1;
            regionLength = next - (pos + 1);
        }
    }
    return lookup(text, languageLength, region, regionLength);
}

const LocaleEntry* LocaleTable::lookup(const char* language, size_t languageLength, const char* region,
    size_t regionLength)
{
    if (!language)
        languageLength = 0;
    if (!region)
        regionLength = 0;
    for (int i = kEntryCount - 1; i >= 0; --i) {
        const LocaleEntry& e = kLocales[i];
        if (boundedLength(e.language, 4) != languageLength || !sameBytes(e.language, language, languageLength))
            continue;
        size_t entryRegion = boundedLength(e.region, 3);
        if (entryRegion == 0 || (entryRegion == regionLength && sameBytes(e.region, region, regionLength)))
            return &e;
    }
    return kLocales;
}

const LocaleEntry* LocaleTable::parent(const LocaleEntry* entry)
{
    if (!entry || entry == kLocales)
        return nullptr;
    if (entry->region[0] == '\0')
        return kLocales;
    return lookup(entry->language, boundedLength(entry->language, 4), nullptr, 0);
}

uint32_t LocaleTable::openTypeTag(const LocaleEntry* entry) { return entry ? entry->otTag : kLocales[0].otTag; }

int LocaleTable::usesTurkicCasing(const LocaleEntry* entry)
{
    return entry && (entry->flags & kLocaleTurkicCasing) ? 1 : 0;
}

} // namespace fontengine
