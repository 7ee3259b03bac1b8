#pragma once
// The native halves of zolvo.globalization's LocaleID, Collator and
// StringTools: each instance owns one record of the locale layer (a bare
// locale record, a collation record, a case mapper), released when the
// instance goes, and the status of its last operation, which
// lastOperationStatus reads as one of the player core's constant strings.
// Getters of properties never change that status.
//
// Mode arguments are matched by identity with the core's interned
// constants: a "sorting" built at run time is not the constant and is
// refused. Bad arguments raise the player's errors by id; the layer itself
// never throws.

#include "services/globalization/LocaleStatus.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace coreplayer {
class PlayerOxmCore;
}

namespace services::globalization {

struct LocaleCaseMapper;
struct LocaleCollator;
struct LocaleObject;
struct LocaleServiceLocales;

// The player core's constant strings the classes use, by index.
namespace constants {
constexpr int32_t kUnsupportedError = 350;
constexpr int32_t kNoError = 351;
constexpr int32_t kMemoryAllocationError = 352;
constexpr int32_t kIllegalArgumentError = 353;
constexpr int32_t kBufferOverflowError = 354;
constexpr int32_t kInvalidAttrValue = 355;
constexpr int32_t kNumberOverflowError = 356;
constexpr int32_t kInvalidCharFound = 357;
constexpr int32_t kTruncatedCharFound = 358;
constexpr int32_t kErrorCodeUnknown = 359;
constexpr int32_t kIndexOutOfBoundsError = 360;
constexpr int32_t kPlatformAPIFailed = 361;
constexpr int32_t kUnexpectedToken = 362;
constexpr int32_t kPatternSyntaxError = 363;
constexpr int32_t kParseError = 364;
constexpr int32_t kUsingFallbackWarning = 365;
constexpr int32_t kUsingDefaultWarning = 366;
constexpr int32_t kSorting = 367;
constexpr int32_t kMatching = 368;
} // namespace constants

// What the classes' natives share: the player core, a new String of UTF-8
// text, a new empty Vector.<String>.
coreplayer::PlayerOxmCore* playerCore(qorex::OxmCore* core);
qorex::String* newString(qorex::OxmCore* core, const char* text);
qorex::OxmObject* newStringVector(qorex::Toplevel* top);

// The constant-string index of a status's lastOperationStatus text.
int32_t statusConstantIndex(LocaleStatus status);

// The classes whose static getAvailableLocaleIDNames lists the locales a
// service of theirs resolves to themselves; each has its keyword and the
// text its failure names.
enum class AvailableNamesOf { Collator, CurrencyFormatter, DateTimeFormatter, NumberFormatter, StringTools };

// A new Vector.<String> of the names: IllegalOperationError 1000 when a
// name cannot be read or made, 1067 naming the class's method when the
// enumeration cannot be opened or an entry copied.
qorex::OxmObject* availableLocaleIdNames(qorex::Toplevel* top, AvailableNamesOf which);

// The service instances' shared part: the last status and the requested
// and actual names of their records.
class GlobalizationServiceObject : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;

    qorex::String* get_lastOperationStatus();

protected:
    // A record of the layer for a script String (UTF-8); TypeError 2007
    // naming 'parameter' for null.
    LocaleObject* requestedRecord(qorex::String* name, const char* parameter);
    [[noreturn]] void throwConstructorFailed();
    // The name of a copy of the pair's actual or requested record ("" when none).
    qorex::String* nameOf(const LocaleServiceLocales* pair, int32_t which);

    LocaleStatus m_status = status::kNoError;
};

class LocaleIDObject final : public GlobalizationServiceObject {
public:
    using GlobalizationServiceObject::GlobalizationServiceObject;
    ~LocaleIDObject() override;

    // The script constructor's work: TypeError 2007 ("name") for null.
    void ctor(qorex::String* name);

    // ---- Natives ----
    qorex::String* getLanguage();
    qorex::String* getRegion();
    qorex::String* getScript();
    qorex::String* getVariant();
    qorex::String* get_name();
    bool isRightToLeft();
    qorex::Atom getKeysAndValues();

private:
    qorex::String* component(int32_t which);
    LocaleObject* m_record = nullptr;
};

class CollatorObject final : public GlobalizationServiceObject {
public:
    using GlobalizationServiceObject::GlobalizationServiceObject;
    ~CollatorObject() override;

    // TypeError 2007 for a null argument or a record the layer cannot make;
    // ArgumentError 1508 ("initialMode") for a mode that is neither constant.
    void ctor(qorex::String* requestedLocaleIDName, qorex::String* initialMode);

    // ---- Natives ----
    int32_t compare(qorex::String* string1, qorex::String* string2);
    bool equals(qorex::String* string1, qorex::String* string2);
    bool get_ignoreCase();
    void set_ignoreCase(bool value);
    bool get_ignoreSymbols();
    void set_ignoreSymbols(bool value);
    bool get_ignoreKanaType();
    void set_ignoreKanaType(bool value);
    bool get_ignoreDiacritics();
    void set_ignoreDiacritics(bool value);
    bool get_ignoreCharacterWidth();
    void set_ignoreCharacterWidth(bool value);
    bool get_numericComparison();
    void set_numericComparison(bool value);
    qorex::String* get_requestedLocaleIDName();
    qorex::String* get_actualLocaleIDName();

private:
    bool flag(int32_t which);
    void setFlag(int32_t which, bool value);
    int32_t compareChecked(qorex::String* string1, qorex::String* string2);
    LocaleCollator* m_collator = nullptr;
};

class StringToolsObject final : public GlobalizationServiceObject {
public:
    using GlobalizationServiceObject::GlobalizationServiceObject;
    ~StringToolsObject() override;

    // TypeError 2007 for a null name or a record the layer cannot make.
    void ctor(qorex::String* requestedLocaleIDName);

    // ---- Natives ----
    qorex::String* toUpperCase(qorex::String* s);
    qorex::String* toLowerCase(qorex::String* s);
    qorex::String* get_requestedLocaleIDName();
    qorex::String* get_actualLocaleIDName();

private:
    qorex::String* changeCase(qorex::String* s, bool toLower);
    LocaleCaseMapper* m_mapper = nullptr;
};

} // namespace services::globalization

namespace qorex {

using services::globalization::CollatorObject;
using services::globalization::LocaleIDObject;
using services::globalization::StringToolsObject;

class LocaleIDClass final : public ClassClosure {
public:
    explicit LocaleIDClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    LocaleIDClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    // TypeError 2007 naming "want", "have" or "keyword" for null.
    OxmObject* determinePreferredLocales(OxmObject* want, OxmObject* have, String* keyword);
};

class CollatorClass final : public ClassClosure {
public:
    explicit CollatorClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    CollatorClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    OxmObject* getAvailableLocaleIDNames();
};

class StringToolsClass final : public ClassClosure {
public:
    explicit StringToolsClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    StringToolsClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    OxmObject* getAvailableLocaleIDNames();
};

} // namespace qorex
