#include "services/globalization/LocaleTables.h"

#include "services/globalization/LocaleObject.h"

#include <cstring>

namespace services::globalization {

namespace {

using A = TokenAction;

// Classes: 1 letter(s), 2 digit(s), 3 both.
constexpr TokenRule kTokenRules[] = {
    {0, 0, 2, 8, 1, 1, A::Language, 1},
    {1, '-', 4, 4, 1, 1, A::Script, 2},
    {2, '-', 2, 2, 1, 1, A::Region, 3},
    {2, '-', 3, 3, 2, 2, A::Region, 3},
    {3, '-', 5, 8, 1, 1, A::Variant, 3},
    {3, '-', 4, 4, 2, 1, A::Variant, 3},
    {3, '-', 1, 20, 1, 1, A::Variant, 3},
    {3, '@', 1, 20, 1, 1, A::KeywordName, 5},
    {4, ';', 1, 20, 1, 1, A::KeywordName, 5},
    {5, '=', 1, 20, 1, 1, A::KeywordValue, 4},
    {5, '=', 1, 20, 2, 2, A::KeywordValue, 4},
    {5, '=', 1, 20, 1, 3, A::KeywordValue, 4},
};
static_assert(std::size(kTokenRules) == 12);

constexpr LikelySubtags kLikelySubtags[] = {
    {"aa", "Latn", "ET"}, {"ab", "Cyrl", "GE"}, {"ady", "Cyrl", "RU"}, {"af", "Latn", "ZA"}, {"ak", "Latn", "GH"},
    {"am", "Ethi", "ET"}, {"ar", "Arab", "SA"}, {"arn", "Latn", "CL"}, {"as", "Beng", "IN"}, {"ast", "Latn", "ES"},
    {"av", "Cyrl", "RU"}, {"ay", "Latn", "BO"}, {"az", "Latn", "AZ"}, {"ba", "Cyrl", "RU"}, {"be", "Cyrl", "BY"},
    {"bg", "Cyrl", "BG"}, {"bi", "Latn", "VU"}, {"bn", "Beng", "BD"}, {"bo", "Tibt", "CN"}, {"br", "Latn", "FR"},
    {"bs", "Latn", "BA"}, {"ca", "Latn", "ES"}, {"ce", "Cyrl", "RU"}, {"ceb", "Latn", "PH"}, {"ch", "Latn", "GU"},
    {"chk", "Latn", "FM"}, {"co", "Latn", "FR"}, {"cpe", "Latn", ""}, {"crk", "Cans", "CA"}, {"cs", "Latn", "CZ"},
    {"cwd", "Cans", "CA"}, {"cy", "Latn", "GB"}, {"da", "Latn", "DK"}, {"de", "Latn", "DE"}, {"dsb", "Latn", "DE"},
    {"dv", "Thaa", "MV"}, {"dz", "Tibt", "BT"}, {"ee", "Latn", "GH"}, {"efi", "Latn", "NG"}, {"el", "Grek", "GR"},
    {"en", "Latn", "US"}, {"eo", "Latn", ""}, {"es", "Latn", "ES"}, {"et", "Latn", "EE"}, {"eu", "Latn", "ES"},
    {"fa", "Arab", "IR"}, {"fi", "Latn", "FI"}, {"fil", "Latn", "PH"}, {"fj", "Latn", "FJ"}, {"fo", "Latn", "FO"},
    {"fr", "Latn", "FR"}, {"frr", "Latn", "DE"}, {"frs", "Latn", "DE"}, {"fur", "Latn", "IT"}, {"fy", "Latn", "NL"},
    {"ga", "Latn", "IE"}, {"gaa", "Latn", "GH"}, {"gd", "Latn", "GB"}, {"gil", "Latn", "KI"}, {"gl", "Latn", "ES"},
    {"gn", "Latn", "PY"}, {"gsw", "Latn", "FR"}, {"gu", "Gujr", "IN"}, {"gv", "Latn", "IM"}, {"ha", "Latn", "NG"},
    {"haw", "Latn", "US"}, {"he", "Hebr", "IL"}, {"hi", "Deva", "IN"}, {"hil", "Latn", "PH"}, {"ho", "Latn", "PG"},
    {"hr", "Latn", "HR"}, {"hsb", "Latn", "DE"}, {"ht", "Latn", "HT"}, {"hu", "Latn", "HU"}, {"hy", "Armn", "AM"},
    {"id", "Latn", "ID"}, {"ig", "Latn", "NG"}, {"ii", "Yiii", "CN"}, {"ilo", "Latn", "PH"}, {"in", "Latn", "ID"},
    {"inh", "Cyrl", "RU"}, {"is", "Latn", "IS"}, {"it", "Latn", "IT"}, {"iu", "Cans", "CA"}, {"iw", "Hebr", "IL"},
    {"ja", "Jpan", "JP"}, {"jv", "Latn", "ID"}, {"ka", "Geor", "GE"}, {"kaj", "Latn", "NG"}, {"kam", "Latn", "KE"},
    {"kbd", "Cyrl", "RU"}, {"kha", "Latn", "IN"}, {"kk", "Cyrl", "KZ"}, {"kl", "Latn", "GL"}, {"km", "Khmr", "KH"},
    {"kn", "Knda", "IN"}, {"ko", "Kore", "KR"}, {"koi", "Cyrl", "RU"}, {"kok", "Deva", "IN"}, {"kos", "Latn", "FM"},
    {"kpe", "Latn", "LR"}, {"kpv", "Cyrl", "RU"}, {"krc", "Cyrl", "RU"}, {"ks", "Arab", "IN"}, {"ku", "Arab", "IQ"},
    {"kum", "Cyrl", "RU"}, {"kw", "Latn", "GB"}, {"ky", "Cyrl", "KG"}, {"la", "Latn", "VA"}, {"lah", "Arab", "PK"},
    {"lb", "Latn", "LU"}, {"lbe", "Cyrl", "RU"}, {"lez", "Cyrl", "RU"}, {"ln", "Latn", "CD"}, {"lo", "Laoo", "LA"},
    {"lt", "Latn", "LT"}, {"lv", "Latn", "LV"}, {"mai", "Deva", "IN"}, {"mdf", "Cyrl", "RU"}, {"mdh", "Latn", "PH"},
    {"men", "Latn", "SL"}, {"mg", "Latn", "MG"}, {"mh", "Latn", "MH"}, {"mi", "Latn", "NZ"}, {"mk", "Cyrl", "MK"},
    {"ml", "Mlym", "IN"}, {"mn", "Cyrl", "MN"}, {"mo", "Latn", "MD"}, {"moh", "Latn", "CA"}, {"mr", "Deva", "IN"},
    {"ms", "Latn", "MY"}, {"mt", "Latn", "MT"}, {"my", "Mymr", "MM"}, {"myv", "Cyrl", "RU"}, {"na", "Latn", "NR"},
    {"nb", "Latn", "NO"}, {"nd", "Latn", "ZW"}, {"nds", "Latn", "DE"}, {"ne", "Deva", "NP"}, {"niu", "Latn", "NU"},
    {"nl", "Latn", "NL"}, {"nn", "Latn", "NO"}, {"no", "Latn", "NO"}, {"nqo", "Nkoo", ""}, {"nr", "Latn", "ZA"},
    {"nso", "Latn", "ZA"}, {"ny", "Latn", "MW"}, {"oc", "Latn", "FR"}, {"om", "Latn", "ET"}, {"or", "Orya", "IN"},
    {"os", "Cyrl", "GE"}, {"pa", "Guru", "IN"}, {"pag", "Latn", "PH"}, {"pap", "Latn", "AN"}, {"pau", "Latn", "PW"},
    {"pl", "Latn", "PL"}, {"pon", "Latn", "FM"}, {"prs", "Arab", "AF"}, {"ps", "Arab", "AF"}, {"pt", "Latn", "BR"},
    {"qu", "Latn", "PE"}, {"qut", "Latn", "GT"}, {"quz", "Latn", "BO"}, {"rm", "Latn", "CH"}, {"rn", "Latn", "BI"},
    {"ro", "Latn", "RO"}, {"ru", "Cyrl", "RU"}, {"rw", "Latn", "RW"}, {"sa", "Deva", "IN"}, {"sah", "Cyrl", "RU"},
    {"sat", "Beng", "IN"}, {"sd", "Arab", "IN"}, {"se", "Latn", "NO"}, {"sg", "Latn", "CF"}, {"si", "Sinh", "LK"},
    {"sid", "Latn", "ET"}, {"sk", "Latn", "SK"}, {"sl", "Latn", "SI"}, {"sm", "Latn", "WS"}, {"sma", "Latn", "NO"},
    {"smj", "Latn", "NO"}, {"smn", "Latn", "FI"}, {"sms", "Latn", "FI"}, {"sn", "Latn", "ZW"}, {"so", "Latn", "SO"},
    {"son", "Latn", ""}, {"sq", "Latn", "AL"}, {"sr", "Cyrl", "RS"}, {"ss", "Latn", "ZA"}, {"st", "Latn", "ZA"},
    {"su", "Latn", "ID"}, {"sv", "Latn", "SE"}, {"sw", "Latn", "TZ"}, {"swb", "Arab", "KM"}, {"syr", "Syrc", "SY"},
    {"ta", "Taml", "IN"}, {"te", "Telu", "IN"}, {"tem", "Latn", "SL"}, {"tet", "Latn", "TL"}, {"tg", "Cyrl", "TJ"},
    {"th", "Thai", "TH"}, {"ti", "Ethi", "ET"}, {"tig", "Ethi", "ER"}, {"tk", "Latn", "TM"}, {"tkl", "Latn", "TK"},
    {"tl", "Latn", "PH"}, {"tmh", "Latn", "NG"}, {"tn", "Latn", "ZA"}, {"to", "Latn", "TO"}, {"tpi", "Latn", "PG"},
    {"tr", "Latn", "TR"}, {"trv", "Latn", "TW"}, {"ts", "Latn", "ZA"}, {"tsg", "Latn", "PH"}, {"tt", "Cyrl", "RU"},
    {"tts", "Thai", "TH"}, {"tvl", "Latn", "TV"}, {"tw", "Latn", "GH"}, {"ty", "Latn", "PF"}, {"tyv", "Cyrl", "RU"},
    {"tzm", "Latn", "DZ"}, {"udm", "Cyrl", "RU"}, {"ug", "Arab", "CN"}, {"uk", "Cyrl", "UA"}, {"uli", "Latn", "FM"},
    {"ur", "Arab", "PK"}, {"uz", "Cyrl", "UZ"}, {"ve", "Latn", "ZA"}, {"vi", "Latn", "VN"}, {"wal", "Ethi", "ET"},
    {"war", "Latn", "PH"}, {"wo", "Latn", "SN"}, {"xh", "Latn", "ZA"}, {"yap", "Latn", "FM"}, {"yi", "Hebr", ""},
    {"yo", "Latn", "NG"}, {"za", "Hans", "CN"}, {"zbl", "Blis", ""}, {"zh", "Hans", "CN"}, {"zu", "Latn", "ZA"},
};
static_assert(std::size(kLikelySubtags) == 240);

constexpr LikelyException kScriptByRegion[] = {
    {"az_IR", "Arab"}, {"ha_SD", "Arab"}, {"ku_TR", "Latn"}, {"mn_CN", "Mong"}, {"pa_PK", "Arab"},
    {"uz_AF", "Arab"}, {"zh_HK", "Hant"}, {"zh_MO", "Hant"}, {"zh_TW", "Hant"},
};
static_assert(std::size(kScriptByRegion) == 9);

constexpr LikelyException kRegionByScript[] = {
    {"az_Arab", "IR"}, {"ku_Latn", "TR"}, {"mn_Mong", "CN"}, {"pa_Arab", "PK"},
    {"uz_Arab", "AF"}, {"zh_Hani", "CN"}, {"zh_Hans", "CN"}, {"zh_Hant", "TW"},
};
static_assert(std::size(kRegionByScript) == 8);

constexpr ScriptDirection kScriptDirections[] = {
    {"Arab", kRightToLeft}, {"Hebr", kRightToLeft}, {"Syrc", kRightToLeft}, {"Syre", kRightToLeft},
    {"Syrj", kRightToLeft}, {"Syrn", kRightToLeft}, {"Thaa", kRightToLeft}, {"Mong", kTopToBottom},
};
static_assert(std::size(kScriptDirections) == 8);

} // namespace

std::span<const TokenRule> localeTokenRules() { return kTokenRules; }
std::span<const LikelySubtags> likelySubtags() { return kLikelySubtags; }
std::span<const LikelyException> likelyScriptByRegion() { return kScriptByRegion; }
std::span<const LikelyException> likelyRegionByScript() { return kRegionByScript; }
std::span<const ScriptDirection> scriptDirections() { return kScriptDirections; }

const LikelySubtags* findLikelySubtags(const char* language)
{
    for (const LikelySubtags& row : kLikelySubtags)
        if (std::strcmp(row.language, language) == 0)
            return &row;
    return nullptr;
}

const char* findLikelyException(std::span<const LikelyException> table, const char* key)
{
    for (const LikelyException& row : table)
        if (std::strcmp(row.key, key) == 0)
            return row.value;
    return nullptr;
}

} // namespace services::globalization
