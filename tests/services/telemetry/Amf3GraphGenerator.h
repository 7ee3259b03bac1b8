/*
 * Grows AMF3 value graphs by recursive random choice. One draw in value() picks a kind, and the
 * builder for that kind draws again for size and contents, calling value() one level deeper for
 * children. With sharing on, finished containers are also kept in m_made, which feeds later shared
 * picks, closeCycles() and breakAll(). Build first, then close cycles, use the graph, and break it
 * last, because breaking empties the very containers the caller still holds.
 */
#pragma once
// Random AMF3 value graphs for the cross-checks, the same on every run (a
// linear congruential sequence from a seed): scalars at the edges of their
// encodings, strings drawn from a small pool (so they repeat and go out as
// references), XML, dates, arrays with both parts, dictionaries holding the
// integer 1 and the double 1.0, vectors, byte arrays and objects sharing
// traits. Graphs may share values and form cycles when asked.

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Traits.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace services::telemetry::test {

// Switches narrow the output for codecs that lack a kind. They also change how many numbers are
// drawn, so one seed gives different graphs under different switches.
struct GraphKinds {
    bool negativeAndWideIntegers = true;   // 4-byte U29 forms
    bool objects = true;                   // traited objects
    bool byteArrays = true;
    bool doubleAndObjectVectors = true;
    bool dates = true;
    bool xmlDocuments = true;
    bool numericDictionaryKeys = true;     // the integer 1 as a dictionary key
    // Has an effect only while numericDictionaryKeys is on, as its test is nested inside that one.
    bool integralDoubleKeys = true;        // and the double 1.0 as another
    // When off, m_made stays empty, so value() yields plain trees, and closeCycles() and
    // breakAll() change nothing.
    bool sharing = true;                   // shared values and cycles
};

// Objects receive raw pointers to traits this class owns, so keep the generator alive for as long
// as its graphs.
class Amf3GraphGenerator {
public:
    Amf3GraphGenerator(uint64_t seed, GraphKinds kinds) : m_state(seed), m_kinds(kinds)
    {
        // Traits the objects share: one sealed, one dynamic, one of both.
        m_traits.push_back(makeTraits("", {"a", "b"}, false));
        m_traits.push_back(makeTraits("", {}, true));
        m_traits.push_back(makeTraits("", {"x"}, true));
    }

    Amf3Value value(int depth = 0)
    {
        // From depth 3 on, only picks 0 to 6 remain, which build no containers, and this ends the
        // recursion. Above that, 15 picks are open; 13 and 14 fall to the default and add more
        // strings. A shared pick can still bring in a value with levels of its own, so total
        // nesting may go deeper than three.
        const uint32_t pick = next() % (depth >= 3 ? 7 : 15);
        switch (pick) {
        case 0:
            return integer();
        case 1:
            return Amf3Value::number(number());
        case 2:
            return Amf3Value::boolean(next() & 1);
        case 3:
            return (next() & 1) ? Amf3Value::null() : Amf3Value::undefined();
        case 4:
        case 5:
            return Amf3Value::string(text());
        case 6:
            return leafObject();
        case 7:
        case 8:
            return remember(array(depth));
        case 9:
            return remember(dictionary(depth));
        case 10:
            return remember(vector(depth));
        case 11:
            if (m_kinds.objects)
                return remember(object(depth));
            return remember(array(depth));
        case 12:
            // Containers enter m_made only once filled, so a pick here can share a value but never
            // reach an ancestor still being built. Cycles therefore come from closeCycles() alone.
            if (m_kinds.sharing && !m_made.empty())
                return m_made[next() % m_made.size()];
            return integer();
        default:
            return Amf3Value::string(text());
        }
    }

    // Links made containers into cycles: some get a member or element that
    // leads back to an earlier one.
    void closeCycles()
    {
        if (!m_kinds.sharing)
            return;
        for (Amf3Value& made : m_made) {
            // Goes on for about one value in three, when the draw is divisible by 3.
            if (next() % 3)
                continue;
            // The target may be the value itself, giving a cycle of one, or an unrelated value,
            // giving just another shared reference.
            const Amf3Value& target = m_made[next() % m_made.size()];
            // Arrays, vectors and objects with only sealed members are passed over as holders of
            // the link, though they can be its target.
            if (Amf3AnonymousObject* o = dynamic_cast<Amf3AnonymousObject*>(made.asObject()); o && o->traits()->isDynamic())
                o->addDynamic("back", target);
            else if (Amf3Dictionary* d = made.asDictionary())
                d->put(Amf3Value::string("back"), target);
        }
    }
    // Breaks what closeCycles made (and every other hold among the made
    // values), so that the graph's plain counts reach zero.
    void breakAll()
    {
        // The local vector keeps each value alive while the others are unlinked, so no entry is
        // freed before its turn. The last holds from here go when it leaves scope.
        std::vector<Amf3Value> made = std::move(m_made);
        for (Amf3Value& v : made)
            unlink(v);
    }

    uint32_t next()
    {
        // Unsigned overflow wraps modulo 2^64, which the sequence relies on. The low bits of such
        // a generator repeat quickly, so the top 31 are returned: results run from 0 to 2147483647
        // and stay non-negative when cast to int32_t.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(m_state >> 33);
    }

private:
    static std::unique_ptr<Amf3Traits> makeTraits(const char* name, std::initializer_list<const char*> members, bool dynamic)
    {
        auto traits = std::make_unique<Amf3AnonymousTraits>(name, uint32_t(members.size()), dynamic);
        for (const char* m : members)
            traits->addMemberName(m);
        return traits;
    }

    Amf3Value remember(Amf3Value v)
    {
        if (m_kinds.sharing)
            m_made.push_back(v);
        return v;
    }

    Amf3Value integer()
    {
        static const int32_t edges[] = {0, 1, 127, 128, 16383, 16384, 2097151, -1, -268435456, 268435455, 268435456, INT32_MIN};
        // Twelve of the 16 picks take an edge; the other four draw from 0 to 2097151, the range
        // that fits three U29 bytes.
        const uint32_t pick = next() % 16;
        if (pick < 12) {
            const int32_t v = edges[pick];
            // With wide integers off, 2097151 is kept, while -1 or 268435455 is replaced by a
            // fresh draw in the three-byte range.
            if (!m_kinds.negativeAndWideIntegers && (v < 0 || v > 2097151))
                return Amf3Value::integer(int32_t(next() % 2097152));
            return Amf3Value::integer(v);
        }
        return Amf3Value::integer(int32_t(next() % 2097152));
    }

    double number()
    {
        static const double edges[] = {0.5, -0.0, 1e300, 5e-324, -2.75, NAN, INFINITY, 268435456.0};
        // Half the draws are edges. The others are sevenths, which mostly have no exact binary
        // form and so fill the whole mantissa.
        return (next() & 1) ? edges[next() % 8] : double(next()) / 7.0;
    }

    std::string text()
    {
        static const char* pool[] = {"", "a", "name", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80 smile", "value"};
        // Picks 0 to 6 index the pool; 7 and 8 make a name from t0 to t999, so about two strings
        // in nine come from outside the pool.
        const uint32_t pick = next() % 9;
        return pick < 7 ? pool[pick] : "t" + std::to_string(next() % 1000);
    }

    Amf3Value leafObject()
    {
        switch (next() % 3) {
        case 0:
            if (m_kinds.dates)
                return Amf3Value::object(new Amf3Date(double(next()) * 1000.0));
            // Without dates this pick becomes XML, so XML is then drawn twice as often.
            [[fallthrough]];
        case 1:
            return Amf3Value::object(new Amf3Xml("<a n=\"" + std::to_string(next() % 100) + "\"/>", m_kinds.xmlDocuments && (next() & 1)));
        default:
            if (m_kinds.byteArrays) {
                auto* bytes = new Amf3ByteArray(nullptr);
                for (uint32_t i = next() % 6; i; --i) {
                    const uint8_t b = uint8_t(next());
                    bytes->write(&b, 1);
                }
                return Amf3Value::object(bytes);
            }
            return Amf3Value::string(text());
        }
    }

    Amf3Value array(int depth)
    {
        auto* array = new Amf3Array(nullptr, true);
        Amf3Value held = Amf3Value::object(array);
        for (uint32_t i = next() % 3; i; --i) {
            std::string key = text();
            // An empty key ends the associative part in AMF3, so such a draw adds no entry. The
            // loop number keeps keys distinct: "a" drawn twice gives a2 and a1.
            if (!key.empty())
                array->putAssociative(key + std::to_string(i), value(depth + 1));
        }
        for (uint32_t i = next() % 4; i; --i)
            array->appendDense(value(depth + 1));
        return held;
    }

    Amf3Value dictionary(int depth)
    {
        auto* dictionary = new Amf3Dictionary(0, next() & 1);
        // Takes hold of the new dictionary before any recursive call, so it has an owner while its
        // entries are built.
        Amf3Value held = Amf3Value::object(dictionary);
        if (m_kinds.numericDictionaryKeys && (next() & 1)) {
            dictionary->put(Amf3Value::integer(1), value(depth + 1));
            if (m_kinds.integralDoubleKeys)
                dictionary->put(Amf3Value::number(1.0), value(depth + 1));
        }
        // The suffix keeps the key from being empty. No loop number is added, so two draws can
        // produce the same key.
        for (uint32_t i = next() % 3; i; --i)
            dictionary->put(Amf3Value::string(text() + "k"), value(depth + 1));
        return held;
    }

    Amf3Value vector(int depth)
    {
        const uint32_t count = next() % 4;
        const bool fixed = next() & 1;
        // Modulo 2 leaves only the int and uint cases reachable when the other vectors are off.
        switch (next() % (m_kinds.doubleAndObjectVectors ? 4 : 2)) {
        case 0: {
            auto* v = new Amf3IntVector(count, fixed);
            for (uint32_t i = 0; i < count; ++i)
                (*v)[i] = m_kinds.negativeAndWideIntegers ? int32_t(next()) : int32_t(next() % 100000);
            return Amf3Value::object(v);
        }
        case 1: {
            auto* v = new Amf3UintVector(count, fixed);
            // Elements range up to 2147483647 whatever the integer switch says.
            for (uint32_t i = 0; i < count; ++i)
                (*v)[i] = next();
            return Amf3Value::object(v);
        }
        case 2: {
            auto* v = new Amf3DoubleVector(count, fixed);
            for (uint32_t i = 0; i < count; ++i)
                (*v)[i] = number();
            return Amf3Value::object(v);
        }
        default: {
            auto* v = new Amf3ObjectVector(count, (next() & 1) ? "" : "p.T", fixed);
            Amf3Value held = Amf3Value::object(v);
            for (uint32_t i = 0; i < count; ++i)
                (*v)[i] = value(depth + 1);
            return held;
        }
        }
    }

    Amf3Value object(int depth)
    {
        const Amf3Traits* traits = m_traits[next() % m_traits.size()].get();
        auto* object = new Amf3AnonymousObject(traits);
        Amf3Value held = Amf3Value::object(object);
        // Every sealed slot is filled in index order before dynamic members are added. Those are
        // named d2 and d1, so they cannot clash with the "back" link.
        for (uint32_t i = 0; i < traits->memberCount(); ++i)
            object->setSealedValue(i, value(depth + 1));
        if (traits->isDynamic())
            for (uint32_t i = next() % 3; i; --i)
                object->addDynamic("d" + std::to_string(i), value(depth + 1));
        return held;
    }

    // Empties a container's holds on other values (every cycle closeCycles
    // makes passes through an object or a dictionary).
    static void unlink(Amf3Value& v)
    {
        // Sealed slots belong to the traits and are overwritten with empty values, whereas dynamic
        // members are removed outright. Arrays are left untouched and drop their elements when
        // they are freed themselves.
        if (Amf3AnonymousObject* o = dynamic_cast<Amf3AnonymousObject*>(v.asObject())) {
            for (uint32_t i = 0; i < o->traits()->memberCount(); ++i)
                o->setSealedValue(i, Amf3Value());
            o->clearDynamic();
        } else if (Amf3Dictionary* d = v.asDictionary()) {
            d->clear();
        } else if (Amf3ObjectVector* ov = v.asObjectVector()) {
            for (uint32_t i = 0; i < ov->count(); ++i)
                (*ov)[i] = Amf3Value();
        }
    }

    uint64_t m_state;
    GraphKinds m_kinds;
    // Declared before m_made so that it is destroyed after it: objects released by m_made still
    // find their traits alive.
    std::vector<std::unique_ptr<Amf3Traits>> m_traits;
    std::vector<Amf3Value> m_made;
};

} // namespace services::telemetry::test
