// Database on the typed layer: installing the two data files' rows and the
// lookups by text key. GetChem answers through an index of the upper-cased
// shown names and of the codes, made in ChemList order on the first lookup
// after a change, so it finds what the scan over the catalogue finds.

#include "scriptblocks/lab/classes/CSVLoader.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Con.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/chemistry/Reaction.h"
#include "lab/model/db/CatalogueWalk.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/toplevel/Toplevel.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::getIndexed;
using ::lab::script::setIndexed;
using script::Env;
using script::Literal;

// The chemicals file's columns 1 to 33 are the Chem constructor's arguments.
constexpr uint32_t kChemColumns = 33;
// The reactions file's columns split at "-": reactants, products,
// coefficients, temperatures, states.
constexpr uint32_t kReactants = 2, kProducts = 3, kCoefficients = 4, kTemperatures = 5, kStates = 6;

OxmObject* newDictionary(Env env)
{
    Atom cls = env.toplevel()->getBuiltinClass(BuiltinClassId::Dictionary)->atom();
    return atomPointer<OxmObject>(script::construct(env, cls));
}

// Splits one cell into an Array of texts: "H2-O2" gives "H2" and "O2".
Atom pieces(Env env, Atom row, uint32_t column)
{
    return script::callProperty(env, getIndexed(env, row, column), called::split, {::lab::script::textAtom(env, "-")});
}

// Each element of 'rows' in index order, taken as an Array (TypeError 1034 for another value).
template<class Add>
void forEachRow(Env env, OxmObject* rows, Add&& add)
{
    Atom list = atomOrNull(rows);
    const uint32_t length = ::lab::script::arrayLength(env, list);
    for (uint32_t i = 0; i < length; ++i)
        add(script::coerce(env, getIndexed(env, list, i), BuiltinClassId::Array));
}

// Maps each upper-cased shown name and each code to its ChemList position. Positions are stored
// instead of chemicals so that GetChem can tell which of two matches comes first in the catalogue.
void buildIndex(Env env, ClassClosure* self)
{
    OxmObject* names = newDictionary(env);
    OxmObject* codes = newDictionary(env);
    ::lab::forEachChem(env, self, [&](uint32_t position, Atom chem) {
        OxmObject* c = atomPointer<OxmObject>(chem);
        Atom name = ::lab::upperCased(env, ::lab::shownNameText(env, c));
        // Only the first chemical of a given name is entered. An integer under the key means that
        // an earlier position already holds it, and overwriting it would make GetChem differ from
        // the scan, which stops at the first match.
        if (!isIntegerAtom(getIndexed(env, names->atom(), name)))
            setIndexed(env, names->atom(), name, script::toAtom(env, position));
        String* code = ChemSlots::get_CName(c);
        // A chemical without a code is left out of this index but can still be found by name.
        if (code && !isIntegerAtom(getIndexed(env, codes->atom(), script::toAtom(env, code))))
            setIndexed(env, codes->atom(), script::toAtom(env, code), script::toAtom(env, position));
        return true;
    });
    // Stored only after the walk is complete. GetChem tests nameIndex alone, so the two must be
    // set and cleared together.
    DatabaseStaticSlots::set_nameIndex(self, names);
    DatabaseStaticSlots::set_codeIndex(self, codes);
}

} // namespace

// Creates the empty list and pools that the Add methods fill. The indexes are not made here;
// GetChem builds them when first asked.
void DatabaseBodies::classInit(Env env, ClassClosure* self)
{
    DatabaseStaticSlots::set_ChemList(self, atomPointer<OxmObject>(script::newArray(env)));
    DatabaseStaticSlots::set_ChemPool(self, newDictionary(env));
    DatabaseStaticSlots::set_ReactionPool(self, newDictionary(env));
}

void DatabaseBodies::static_init(Env env, ClassClosure* self) { static_LoadCSV(env, self); }

void DatabaseBodies::static_LoadCSV(Env env, ClassClosure*)
{
    script::callStatic(env, blockClass(env, classes::CSVLoader::names::self), classes::CSVLoader::static_Load);
}

// Adds every chemical row first, then starts the shelf and the gas layer, and only then sets
// Installed and starts the restore. Moving a later step forward would let it read a catalogue that
// is still incomplete.
void DatabaseBodies::static_Install(Env env, ClassClosure* self, OxmObject* rows)
{
    forEachRow(env, rows, [&](Atom row) { static_AddChem(env, self, atomPointer<OxmObject>(row)); });
    // The shelf and the gas layer read the catalogue, the restore needs it
    // whole. The registry holds neither until its class has filled it. The
    // shelf takes its random draws now and builds its items over the
    // frames that follow.
    ClassClosure* registry = blockClass(env, classes::main::names::self);
    Atom shelf = mainStaticSlots::get_ReagentLibrary(registry);
    if (!isNullOrUndefinedAtom(shelf))
        script::callProperty(env, shelf, called::init, {kTrueAtom});
    Atom gas = mainStaticSlots::get_MainGas(registry);
    if (!isNullOrUndefinedAtom(gas))
        script::callProperty(env, gas, called::init);
    DatabaseStaticSlots::set_Installed(self, true);
    script::callStatic(env, blockClass(env, classes::Saver::names::self), classes::Saver::static_Load);
}

void DatabaseBodies::static_AddChem(Env env, ClassClosure* self, OxmObject* row)
{
    Atom fields = atomOrNull(row);
    Atom key = getIndexed(env, fields, 0u);
    // A row without a key is skipped before anything has been changed.
    if (isNullOrUndefinedAtom(key))
        return;
    ::lab::script::push(env, atomOrNull(DatabaseStaticSlots::get_ChemList(self)), key);
    // One element larger than the column count, so that c[i] holds column i; c[0] stays unused
    // because column 0 is the key.
    Atom c[kChemColumns + 1];
    for (uint32_t i = 1; i <= kChemColumns; ++i)
        c[i] = getIndexed(env, fields, i);
    Atom chem = script::construct(env, blockClass(env, classes::Chem::names::self)->atom(),
        {c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
            c[12], c[13], c[14], c[15], c[16], c[17], c[18], c[19], c[20], c[21], c[22],
            c[23], c[24], c[25], c[26], c[27], c[28], c[29], c[30], c[31], c[32], c[33]});
    // A key that comes twice stands twice in ChemList, while the pool keeps the later chemical for
    // both positions.
    setIndexed(env, atomOrNull(DatabaseStaticSlots::get_ChemPool(self)), key, chem);
    // Both indexes are dropped because names and positions may have changed. The next GetChem
    // rebuilds them once, however many rows were added in between.
    DatabaseStaticSlots::set_nameIndex(self, nullptr);
    DatabaseStaticSlots::set_codeIndex(self, nullptr);
}

void DatabaseBodies::static_InstallReaction(Env env, ClassClosure* self, OxmObject* rows)
{
    // Queued rows go in first, so that these win over them as a later file's would.
    static_InstallQueued(env, self);
    forEachRow(env, rows, [&](Atom row) { static_AddReaction(env, self, atomPointer<OxmObject>(row)); });
}

// Turns one row into a Reaction stored under the key in column 0. A later row with the same key
// replaces the earlier one, which is why the order of installing matters.
void DatabaseBodies::static_AddReaction(Env env, ClassClosure* self, OxmObject* row)
{
    Atom fields = atomOrNull(row);
    Atom key = getIndexed(env, fields, 0u);
    if (isNullOrUndefinedAtom(key))
        return;
    // These five cells hold lists; the coefficients follow the order of the reactants and then the
    // products.
    Atom reactants = pieces(env, fields, kReactants);
    Atom products = pieces(env, fields, kProducts);
    Atom coefficients = pieces(env, fields, kCoefficients);
    Atom temperatures = pieces(env, fields, kTemperatures);
    Atom states = pieces(env, fields, kStates);
    // The condition is built first because the Reaction constructor takes it as an argument.
    Atom condition = script::construct(env, blockClass(env, classes::Con::names::self)->atom(),
        {temperatures, states, kFalseAtom, kFalseAtom});
    // Columns 1, 8 and 9 are converted to numbers here, while column 7 is passed on as it was
    // read.
    Atom reaction = script::construct(env, blockClass(env, classes::Reaction::names::self)->atom(),
        {script::toAtom(env, script::toNumber(env, getIndexed(env, fields, 1u))), reactants,
            products, coefficients, condition, getIndexed(env, fields, 7u),
            script::toAtom(env, script::toNumber(env, getIndexed(env, fields, 8u))),
            script::toAtom(env, script::toNumber(env, getIndexed(env, fields, 9u)))});
    setIndexed(env, atomOrNull(DatabaseStaticSlots::get_ReactionPool(self)), key, reaction);
}

// Holds the rows back so that the work of building reactions waits until one is needed. There is
// room for one set of rows only, so a set already waiting is installed first; this loses nothing
// and keeps the sets in order of arrival.
void DatabaseBodies::static_QueueReactions(Env env, ClassClosure* self, OxmObject* rows)
{
    static_InstallQueued(env, self);
    DatabaseStaticSlots::set_queuedReactions(self, rows);
}

void DatabaseBodies::static_InstallQueued(Env env, ClassClosure* self)
{
    OxmObject* rows = DatabaseStaticSlots::get_queuedReactions(self);
    if (!rows)
        return;
    // Cleared before the rows are added, so that a call arriving here during the walk finds
    // nothing queued and does not install the same rows again.
    DatabaseStaticSlots::set_queuedReactions(self, nullptr);
    forEachRow(env, rows, [&](Atom row) { static_AddReaction(env, self, atomPointer<OxmObject>(row)); });
}

// Collects the chemicals of one type in catalogue order, leaving out those whose Avaliable equals
// 0. The result is a new Array at each call, empty when nothing matches.
OxmObject* DatabaseBodies::static_Get(Env env, ClassClosure* self, String* type)
{
    Atom found = script::newArray(env);
    Atom wanted = script::toAtom(env, type);
    ::lab::forEachChem(env, self, [&](uint32_t, Atom chem) {
        OxmObject* c = atomPointer<OxmObject>(chem);
        if (script::equals(env, script::toAtom(env, ChemSlots::get_Type(c)), wanted)
            && !script::equals(env, script::toAtom(env, ChemSlots::get_Avaliable(c)), script::toAtom(env, int32_t(0))))
            ::lab::script::push(env, found, chem);
        // Answers true for matches too, since the walk has to reach the end of the catalogue.
        return true;
    });
    return atomPointer<OxmObject>(found);
}

// Looks the name up in both indexes and takes the match that stands earlier in the catalogue, as
// scanChem would.
OxmObject* DatabaseBodies::static_GetChem(Env env, ClassClosure* self, String* name)
{
    if (!DatabaseStaticSlots::get_nameIndex(self))
        buildIndex(env, self);
    Atom byName = getIndexed(env, atomOrNull(DatabaseStaticSlots::get_nameIndex(self)), ::lab::upperCased(env, script::toAtom(env, name)));
    Atom byCode = getIndexed(env, atomOrNull(DatabaseStaticSlots::get_codeIndex(self)), script::toAtom(env, name));
    // Stands for no match; real positions start at 0.
    int32_t position = -1;
    for (Atom candidate : {byName, byCode}) {
        // The smaller position wins: a name found at 12 and a code found at 4 give 4. A lookup
        // that found nothing yields no integer and is passed over.
        if (isIntegerAtom(candidate) && (position < 0 || integerAtomValue(candidate) < position))
            position = int32_t(integerAtomValue(candidate));
    }
    Atom pool = atomOrNull(DatabaseStaticSlots::get_ChemPool(self));
    // The position leads to a key in ChemList and the key to the chemical in ChemPool. Without a
    // match the entry under key 0 is used.
    Atom chem = position >= 0 ? getIndexed(env, pool, getIndexed(env, atomOrNull(DatabaseStaticSlots::get_ChemList(self)), uint32_t(position)))
                              : getIndexed(env, pool, script::toAtom(env, int32_t(0)));
    // Null is returned only when the pool holds no object under the chosen key.
    return isObjectAtom(chem) ? atomPointer<OxmObject>(chem) : nullptr;
}

// Builds the key for two masses from the codes of their chemicals. Because pairKey sorts the
// codes, the order of the arguments does not matter: "O2" with "H2" and "H2" with "O2" both give
// "H2_O2".
String* DatabaseBodies::static_GetMassKey(Env env, ClassClosure*, Atom m1, Atom m2)
{
    Atom c1 = script::getProperty(env, script::getProperty(env, m1, called::chem), called::CName);
    Atom c2 = script::getProperty(env, script::getProperty(env, m2, called::chem), called::CName);
    const std::string a = ::lab::script::utf8(script::toString(env, c1)), b = ::lab::script::utf8(script::toString(env, c2));
    return ::lab::script::newText(env, ::lab::chemistry::pairKey(a, b).key);
}

// Finds the reaction stored under a key, or null when there is none.
OxmObject* DatabaseBodies::static_GetMassReaction(Env env, ClassClosure* self, String* key)
{
    // Must come before the lookup, otherwise reactions still waiting in the queue would seem not
    // to exist. Once the queue is empty this costs only a null test.
    static_InstallQueued(env, self);
    Atom reaction = getIndexed(env, atomOrNull(DatabaseStaticSlots::get_ReactionPool(self)), script::toAtom(env, key));
    return isObjectAtom(reaction) ? atomPointer<OxmObject>(reaction) : nullptr;
}

} // namespace qorex::scriptblocks::lab
