// XMLDocument and XMLNode as script code sees them: what a parse builds and
// writes back, the errors of failed parses (plain Error, an empty document
// left), the tree operations with the childNodes cache, the namespace
// lookups, and the links content can make that loop or nest too deep,
// which end in script errors.

#include "tests/player/vm/HostScript.h"
#include "player/core/services/ScriptTime.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

using namespace qorex;

class LegacyXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        bound.enter([&] { ASSERT_TRUE(bound.load(kHostProgram, true)); });
    }
    // Runs 'f' inside an entry of the player.
    void inEntry(const std::function<void()>& f) { bound.enter(f); }
    bool isPlainError(Atom value)
    {
        return bound.toplevel()->toTraits(value) == bound.toplevel()->getBuiltinClass(BuiltinClassId::Error)->ivtable()->traits();
    }

    PlayerFixture fixture;
    BoundPlayer bound {fixture};
    HostRun run {bound};
};

TEST_F(LegacyXml, AParseIsWrittenBackWithItsTextsEscapedAndItsCommentsDropped)
{
    struct Case {
        const char* source;
        bool ignoreWhite;
        const char* written;
    };
    const Case cases[] = {
        {"", false, "<>"},
        {"<a x=\"1\"><b/>t</a>", false, "<a x=\"1\"><b />t</a>"},
        {"<a> <b/> </a>", false, "<a> <b /> </a>"},
        {"<a> <b/> </a>", true, "<a><b /></a>"},
        {"<a>\n  lead and trail  </a>", true, "<a>lead and trail  </a>"},
        {"<a><![CDATA[x<y]]></a>", false, "<a>x&lt;y</a>"},
        {"<?xml version=\"1.0\"?><!--c--><?pi data?><a/>", false, "<?xml version=\"1.0\"?><a />"},
        {"<!DOCTYPE a [<!ENTITY e \"v\">]><a/>", false, "<!DOCTYPE a [<!ENTITY e \"v\">]><a />"},
        {"<a t=\"&quot;'&lt;\"/>", false, "<a t=\"&quot;&apos;&lt;\" />"},
        // Known references decoded (then escaped again); others left as written.
        {"<a>&amp;&#65;&#x42;&nbsp;&#x10000;&unknown;</a>", false, "<a>&amp;AB\xc2\xa0&amp;#x10000;&amp;unknown;</a>"},
        {"<p:a xmlns:p=\"urn:p\"><p:b/></p:a>", false, "<p:a xmlns:p=\"urn:p\"><p:b /></p:a>"},
    };
    inEntry([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            Atom doc = run.doc("");
            run.set(doc, "ignoreWhite", c.ignoreWhite ? kTrueAtom : kFalseAtom);
            Thrown raised = bound.raisedBy([&] { run.call(doc, "parseXML", {run.text(c.source)}); });
            ASSERT_FALSE(raised.raised) << raised.id;
            EXPECT_EQ(run.toString(doc), c.written);
            // What was written parses back to the same text.
            EXPECT_EQ(run.toString(run.doc(run.toString(doc) == "<>" ? "" : run.toString(doc))), c.written);
        }
        // A CDATA section becomes a text node; the declaration text is kept whole.
        Atom doc = run.doc("<?xml version=\"1.0\"?><a><![CDATA[c]]></a>");
        Atom text = run.get(run.get(doc, "firstChild"), "firstChild");
        EXPECT_EQ(run.get(text, "nodeType"), bound.core()->intToAtom(3));
        EXPECT_EQ(run.asText(run.get(text, "nodeValue")), "c");
        EXPECT_EQ(run.asText(run.get(doc, "xmlDecl")), "<?xml version=\"1.0\"?>");
        EXPECT_EQ(run.get(doc, "docTypeDecl"), kNullObjectAtom);
    });
}

TEST_F(LegacyXml, EachParserStatusRaisesItsErrorAsPlainErrorAndLeavesAnEmptyDocument)
{
    struct Case {
        const char* source;
        int32_t id;
    };
    const Case cases[] = {
        {"<a><b/>", 1096},               // a start tag never closed
        {"<a/></b><c/>", 2070},          // an end tag that closes nothing open
        {"<a><![CDATA[x</a>", 1091},
        {"<?xml version=\"1.0\"", 1092},
        {"<!DOCTYPE a", 1093},
        {"<a><!-- never closed", 1094},
        {"<a b=1/>", 1090},
        {"<a b=\"1/>", 1095},
        {"<?pi data", 2071},             // a processing instruction without its end
    };
    inEntry([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            Atom doc = run.doc("<?xml version=\"1.0\"?><old/>");
            Thrown raised = bound.raisedBy([&] { run.call(doc, "parseXML", {run.text(c.source)}); });
            ASSERT_TRUE(raised.raised);
            EXPECT_EQ(raised.id, c.id);
            EXPECT_TRUE(isPlainError(raised.exception->atom()));
            EXPECT_EQ(run.get(doc, "firstChild"), kNullObjectAtom);
            EXPECT_EQ(run.asText(run.get(run.get(doc, "childNodes"), "length")), "0");
            EXPECT_EQ(run.asText(run.get(doc, "nodeName")), "");
            EXPECT_EQ(run.get(doc, "nodeType"), bound.core()->intToAtom(1));
        }
        // The constructor parses too, and raises the same way.
        Thrown raised = bound.raisedBy([&] { run.doc("<unclosed>"); });
        EXPECT_EQ(raised.id, 1096);
    });
}

TEST_F(LegacyXml, TreeOperationsKeepTheLinksAndTheChildNodesCacheInStep)
{
    inEntry([&] {
        Atom doc = run.doc("<r><a/><b/></r>");
        Atom r = run.get(doc, "firstChild");
        Atom a = run.get(r, "firstChild");
        Atom b = run.get(r, "lastChild");
        Atom cache = run.get(r, "childNodes");
        EXPECT_EQ(run.get(r, "childNodes"), cache) << "one Array, made on first read";
        auto names = [&] {
            std::string out;
            for (Atom n = run.get(r, "firstChild"); n != kNullObjectAtom; n = run.get(n, "nextSibling"))
                out += run.asText(run.get(n, "nodeName"));
            out += "|";
            const int32_t length = int32_t(integerAtomValue(run.get(cache, "length")));
            for (int32_t i = 0; i < length; ++i)
                out += run.asText(run.get(atomPointer<OxmObject>(cache)->getUintProperty(uint32_t(i)), "nodeName"));
            return out;
        };
        Atom c = bound.call("node", {bound.core()->intToAtom(1), run.text("c")});
        struct Step {
            const char* what;
            std::function<void()> act;
            const char* names;
        };
        const Step steps[] = {
            {"as parsed", [] {}, "ab|ab"},
            {"append a new node", [&] { run.call(r, "appendChild", {c}); }, "abc|abc"},
            {"append a child already there: not moved", [&] { run.call(r, "appendChild", {a}); }, "abc|abc"},
            {"remove c", [&] { run.call(c, "removeNode"); }, "ab|ab"},
            {"insert c before a", [&] { run.call(r, "insertBefore", {c, a}); }, "cab|cab"},
            {"insert with a null before appends", [&] { run.call(r, "insertBefore", {run.get(r, "firstChild"), kNullObjectAtom}); }, "cab|cab"},
            {"remove a", [&] { run.call(a, "removeNode"); }, "cb|cb"},
            {"remove a detached node: nothing", [&] { run.call(a, "removeNode"); }, "cb|cb"},
            {"append a again", [&] { run.call(r, "appendChild", {a}); }, "cba|cba"},
        };
        for (const Step& s : steps) {
            Thrown raised = bound.raisedBy(s.act);
            EXPECT_FALSE(raised.raised) << s.what << ": #" << raised.id;
            EXPECT_EQ(names(), s.names) << s.what;
        }
        EXPECT_EQ(run.get(a, "parentNode"), r);
        EXPECT_EQ(run.get(a, "previousSibling"), b);
        EXPECT_EQ(run.get(a, "nextSibling"), kNullObjectAtom);
        EXPECT_EQ(run.call(r, "hasChildNodes"), kTrueAtom);
        EXPECT_EQ(run.call(a, "hasChildNodes"), kFalseAtom);

        // Refusals change nothing.
        struct Refusal {
            const char* what;
            std::function<void()> act;
            int32_t id;
        };
        Atom loose = bound.call("node", {bound.core()->intToAtom(1), run.text("x")});
        const Refusal refusals[] = {
            {"append an ancestor", [&] { run.call(a, "appendChild", {r}); }, 2103},
            {"append the node itself", [&] { run.call(a, "appendChild", {a}); }, 2103},
            {"append null", [&] { run.call(r, "appendChild", {kNullObjectAtom}); }, 1009},
            {"insert before a node of another parent", [&] { run.call(r, "insertBefore", {loose, doc}); }, 2102},
            {"insert a child of the same parent", [&] { run.call(r, "insertBefore", {a, b}); }, 2102},
            {"insert null before a child", [&] { run.call(r, "insertBefore", {kNullObjectAtom, b}); }, 1009},
        };
        for (const Refusal& s : refusals) {
            Thrown raised = bound.raisedBy(s.act);
            EXPECT_EQ(raised.id, s.id) << s.what;
            EXPECT_EQ(names(), "cba|cba") << s.what;
        }
        EXPECT_EQ(run.toString(doc), "<r><c /><b /><a /></r>");
    });
}

TEST_F(LegacyXml, ClonesCopyAttributesIntoANewObjectAndChildrenOnlyWhenDeep)
{
    inEntry([&] {
        Atom r = run.get(run.doc("<r k=\"v\"><a>t</a></r>"), "firstChild");
        Atom deep = run.call(r, "cloneNode", {kTrueAtom});
        Atom shallow = run.call(r, "cloneNode", {kFalseAtom});
        EXPECT_EQ(run.toString(deep), "<r k=\"v\"><a>t</a></r>");
        EXPECT_EQ(run.toString(shallow), "<r k=\"v\" />");
        EXPECT_EQ(run.get(deep, "parentNode"), kNullObjectAtom);
        EXPECT_NE(run.get(deep, "attributes"), run.get(r, "attributes"));
        run.set(run.get(deep, "attributes"), "k", run.text("changed"));
        EXPECT_EQ(run.toString(r), "<r k=\"v\"><a>t</a></r>");
        // A node whose attributes were never read clones without any.
        Atom plain = bound.call("node", {bound.core()->intToAtom(1), run.text("p")});
        EXPECT_EQ(run.toString(run.call(plain, "cloneNode", {kTrueAtom})), "<p />");
        // Text nodes keep their value.
        Atom text = bound.call("node", {bound.core()->intToAtom(3), run.text("a<b")});
        EXPECT_EQ(run.toString(run.call(text, "cloneNode", {kFalseAtom})), "a&lt;b");
    });
}

TEST_F(LegacyXml, NamespacesAreFoundAlongTheParentsXmlnsAttributes)
{
    inEntry([&] {
        Atom r = run.get(run.doc("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:c><d xmlns:p=\"urn:inner\"/></p:c></r>"), "firstChild");
        Atom c = run.get(r, "firstChild");
        Atom d = run.get(c, "firstChild");
        struct Case {
            const char* what;
            Atom node;
            const char* member;
            std::vector<Atom> args;
            const char* answer;
        };
        const Case cases[] = {
            {"prefix", c, "prefix", {}, "p"},
            {"localName", c, "localName", {}, "c"},
            {"namespaceURI of a prefixed name", c, "namespaceURI", {}, "urn:p"},
            {"no prefix", d, "prefix", {}, ""},
            {"default namespace from the top", d, "namespaceURI", {}, "urn:d"},
            {"the nearest declaration wins", d, "getNamespaceForPrefix", {run.text("p")}, "urn:inner"},
            {"unknown prefix", d, "getNamespaceForPrefix", {run.text("q")}, "(null)"},
            {"prefix of a URI", d, "getPrefixForNamespace", {run.text("urn:p")}, "p"},
            {"the default namespace's prefix", c, "getPrefixForNamespace", {run.text("urn:d")}, ""},
            {"unknown URI", c, "getPrefixForNamespace", {run.text("urn:none")}, "(null)"},
        };
        for (const Case& k : cases) {
            Atom answer = k.args.empty() ? run.get(k.node, k.member) : run.call(k.node, k.member, k.args);
            EXPECT_EQ(run.asText(answer), k.answer) << k.what;
        }
        // A text node has no name, so no prefix or namespace.
        Atom text = bound.call("node", {bound.core()->intToAtom(3), run.text("t")});
        EXPECT_TRUE(HostRun::isNull(run.get(text, "prefix")));
        EXPECT_TRUE(HostRun::isNull(run.get(text, "namespaceURI")));
    });
}

TEST_F(LegacyXml, IdsAccumulateOverParsesAndTheLaterElementWins)
{
    inEntry([&] {
        Atom doc = kNullObjectAtom;
        auto nameOf = [&](const char* id) { return run.asText(run.get(run.get(run.get(doc, "idMap"), id), "nodeName")); };
        Thrown raised = bound.raisedBy([&] {
            doc = run.doc("<a id=\"k\"/><b id=\"other\"/>");
            Atom idMap = run.get(doc, "idMap");
            EXPECT_EQ(nameOf("k"), "a");
            run.call(doc, "parseXML", {run.text("<c id=\"k\"/>")});
            EXPECT_EQ(run.get(doc, "idMap"), idMap);
            EXPECT_EQ(nameOf("k"), "c");
            EXPECT_EQ(nameOf("other"), "b");
        });
        EXPECT_FALSE(raised.raised) << raised.id << " " << (raised.raised ? run.asText(run.get(raised.exception->atom(), "message")) : "");
    });
}

TEST_F(LegacyXml, AVeryDeepDocumentParsesAndItsWritingEndsInTheStackOverflowError)
{
    constexpr int kDepth = 200000;
    std::string source;
    source.reserve(kDepth * 7);
    for (int i = 0; i < kDepth; ++i)
        source += "<a>";
    for (int i = 0; i < kDepth; ++i)
        source += "</a>";
    inEntry([&] {
        Atom doc = kNullObjectAtom;
        Thrown parsed = bound.raisedBy([&] { doc = run.doc(source); });
        ASSERT_FALSE(parsed.raised) << parsed.id;
        Atom stackOverflow = bound.call("classOf", {run.text("zolvo.errors.StackOverflowError")});
        for (const char* member : {"toString", "cloneNode"}) {
            Thrown raised = bound.raisedBy([&] {
                if (std::string(member) == "toString")
                    run.call(doc, "toString");
                else
                    run.call(run.get(doc, "firstChild"), "cloneNode", {kTrueAtom});
            });
            ASSERT_TRUE(raised.raised) << member;
            EXPECT_EQ(raised.id, 1023) << member;
            EXPECT_EQ(bound.toplevel()->toTraits(raised.exception->atom()),
                      atomPointer<ClassClosure>(stackOverflow)->ivtable()->traits()) << member;
        }
        // The player goes on.
        EXPECT_EQ(run.toString(run.doc("<after/>")), "<after />");
    });
}

TEST_F(LegacyXml, ACycleMadeWithInsertBeforeEndsInScriptErrors)
{
    ScriptWatchdog* watchdog = bound.core()->watchdog();
    ASSERT_NE(watchdog, nullptr);
    bound.player()->scriptTime().setTimeoutMs(1000);
    inEntry([&] {
        Atom a = run.get(run.doc("<a><b><c/></b></a>"), "firstChild");
        Atom b = run.get(a, "firstChild");
        Atom c = run.get(b, "firstChild");
        // No ancestor test: a becomes a child of its own child.
        Thrown linked = bound.raisedBy([&] { run.call(b, "insertBefore", {a, c}); });
        ASSERT_FALSE(linked.raised) << linked.id;
        EXPECT_EQ(run.get(a, "parentNode"), b);
        EXPECT_EQ(run.get(b, "parentNode"), a);
        // Writing and cloning recurse until the stack check stops them.
        EXPECT_EQ(bound.raisedBy([&] { run.toString(a); }).id, 1023);
        EXPECT_EQ(bound.raisedBy([&] { run.call(a, "cloneNode", {kTrueAtom}); }).id, 1023);
    });
    // Walks up the parents never end on their own: the time limit ends them
    // (each in an entry of its own, where it is the first overrun).
    for (const char* member : {"appendChild", "getNamespaceForPrefix"}) {
        inEntry([&] {
            Atom a = run.get(run.doc("<a><b><c/></b></a>"), "firstChild");
            Atom b = run.get(a, "firstChild");
            run.call(b, "insertBefore", {a, run.get(b, "firstChild")});
            Atom loose = bound.call("node", {bound.core()->intToAtom(1), run.text("x")});
            Thrown raised;
            {
                ClockDriver driver(fixture, watchdog);
                raised = bound.raisedBy([&] {
                    if (std::string(member) == "appendChild")
                        run.call(a, "appendChild", {loose});
                    else
                        run.call(a, "getNamespaceForPrefix", {run.text("p")});
                });
            }
            EXPECT_EQ(raised.id, 1502) << member;
            bound.core()->interrupts().clearInterrupt();
        });
    }
}

} // namespace
} // namespace coreplayer::test
