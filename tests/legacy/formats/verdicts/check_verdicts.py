"""The XML tokenizers' verdict against xmllint --noout's over a corpus: the
lab's equation labels (FONT runs of the formulas and names in
lab/content/cdb.csv, as the info box writes them), cross-domain policy
files, generated documents, and mutations of all of them.

The tokenizers do not match tags or check the document's structure: their
callers do. So a document counts as accepted here when both forms end
without an error and the tokens make one document (tags that match and
nest, exactly one root element, nothing but white space outside it).
Every mutation breaks something the tokenizers check or something that
structure check sees. The rules:
  - a tokenizer error means xmllint reports an error too;
  - a document the tokenizers accept and whose structure holds is accepted
    by xmllint;
  - a document the tokenizers accept whose structure does not hold is
    rejected by xmllint (these are the tag-matching cases: tags that do not
    match or nest, a second root or text outside the root, and a tag that
    lost its ">" running into the next one's name);
  - the two tokenizer forms give the same tokens and results;
and the rules the tokenizers leave to others (KNOWN_DIFFERENCES) still
differ, so that a change there is seen.

Usage: check_verdicts.py DRIVER (tests/legacy/formats/verdicts/XMLVerdictDriver.cpp)."""

import csv
import os
import random
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import children

DRIVER = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
CHEMICALS = os.path.join(HERE, "..", "..", "..", "..", "lab", "content", "cdb.csv")
rng = random.Random(26143)
failures = []

# What xmllint checks and the tokenizers leave to their callers or ignore
# (or, for a processing instruction, refuse): (document, whether the
# tokenizers accept it). xmllint's verdict is the other one.
KNOWN_DIFFERENCES = [
    ("<r><?pi data?></r>", False),            # processing instructions are element tags to the tokenizer
    ("<r a='1'b='2'/>", True),                # no white space between attributes
    ("<r>&undefined;</r>", True),             # an unknown entity stays text
    ("<r>fish & chips</r>", True),            # a bare ampersand stays text
    ("<r a='1' a='2'/>", True),               # a repeated attribute
    ("<1r/>", True),                          # a name that is no XML name
    ("<r><!-- a -- b --></r>", True),         # a double hyphen inside a comment
    ("<r>]]></r>", True),                     # the CDATA end in a text
    ("<r>\x01</r>", True),                    # a control character
    ("<r a='&#1;'/>", True),                  # a reference to a character XML forbids
]

SAFE_WORDS = ["salt", "water", "H\u2082O", "\u6c34", "caf\u00e9", "a b", "x\ty", "1.5", "'", '"', "\U0001F600", "%", "="]
REFERENCES = ["&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x42;", "&#233;", "&#x1F600;"]
NAMES = ["a", "b", "item", "row", "x-y", "n.1", "_u", "\u00e9t\u00e9", "\u30c7\u30fc\u30bf", "ns:tag", "FONT"]


# A document is a list of pieces (kind, text); mutations edit pieces of
# one kind and the document is their concatenation.
def joined(pieces):
    return "".join(text for _, text in pieces)


def words(allow_gt):
    out = []
    for _ in range(rng.randint(1, 4)):
        w = rng.choice(SAFE_WORDS + REFERENCES)
        out.append(w)
    if allow_gt and rng.random() < 0.2:
        out.append(">")
    return " ".join(out)


def attribute_value(quote):
    value = words(allow_gt=True).replace(quote, "&quot;" if quote == '"' else "&apos;")
    if rng.random() < 0.1:
        value += "\n" + rng.choice(SAFE_WORDS).replace(quote, "")
    return value


def start_tag(name, empty):
    text = "<" + name
    used = set()
    for _ in range(rng.randint(0, 3)):
        attr = rng.choice(["x", "y", "size", "color", "z-1", "\u00e4"])
        if attr in used:
            continue
        used.add(attr)
        quote = rng.choice(["'", '"'])
        text += rng.choice([" ", "  ", "\n", "\t"]) + attr + rng.choice(["=", " = "]) + quote + attribute_value(quote) + quote
    text += rng.choice(["", " ", "\n"])
    return ("empty" if empty else "tag", text + ("/>" if empty else ">"))


def element(depth, allow_gt):
    name = rng.choice(NAMES)
    if depth > 4 or rng.random() < 0.15:
        return [start_tag(name, True)]
    pieces = [start_tag(name, False)]
    for _ in range(rng.randint(0, 4)):
        choice = rng.random()
        if choice < 0.4:
            pieces.append(("text", words(allow_gt)))
        elif choice < 0.5:
            pieces.append(("comment", "<!--" + words(allow_gt).replace("-", "") + "-->"))
        elif choice < 0.6:
            pieces.append(("cdata", "<![CDATA[" + rng.choice(["<b>", "&amp;", "]", "x"]) + words(allow_gt) + "]]>"))
        else:
            pieces += element(depth + 1, allow_gt)
    pieces.append(("end", "</" + name + rng.choice(["", " ", "\n"]) + ">"))
    return pieces


def generated_document():
    pieces = []
    if rng.random() < 0.5:
        pieces.append(("decl", rng.choice(['<?xml version="1.0"?>', "<?xml version='1.0' encoding='UTF-8'?>"])))
        pieces.append(("white", "\n"))
    doctype = rng.random() < 0.3
    if doctype:
        pieces.append(("doctype", rng.choice(['<!DOCTYPE r [<!ENTITY e "x"><!ELEMENT r ANY>]>', "<!DOCTYPE r>",
                                              '<!DOCTYPE r SYSTEM "r.dtd">'])))
        pieces.append(("white", "\n"))
    if rng.random() < 0.3:
        pieces.append(("comment", "<!-- before -->"))
    pieces += element(0, allow_gt=not doctype)
    if rng.random() < 0.3:
        pieces.append(("white", rng.choice([" ", "\n", "\n\t"])))
    if rng.random() < 0.2:
        pieces.append(("comment", "<!-- after -->"))
    return pieces


def lab_labels():
    with open(CHEMICALS, encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    colours = ["#FFFFFF", "#99CCFF", "#FFCC66", "#66FF99"]
    subscripts = str.maketrans("0123456789", "\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089")

    def font(text):
        return [("tag", "<FONT COLOR='%s' SIZE='19.5'>" % rng.choice(colours)), ("text", text), ("end", "</FONT>")]

    def term(row):
        coefficient = rng.choice(["", "", "2", "3"])
        return font(coefficient + row["DName"].translate(subscripts).replace(" ", "\n"))

    documents = []
    for _ in range(60):
        pieces = [("tag", "<P ALIGN='center'>")]
        chosen = rng.sample(rows, 4)
        pieces += term(chosen[0]) + font(" + ") + term(chosen[1]) + font("  ->  ") + term(chosen[2])
        pieces += [("text", "\n")] + font(rng.choice([chosen[3]["Name"], chosen[3]["Japanese"], chosen[3]["Korean"]]))
        pieces.append(("end", "</P>"))
        documents.append(pieces)
    return documents


def policy_files():
    documents = []
    for _ in range(30):
        pieces = [("decl", '<?xml version="1.0"?>'), ("white", "\n")]
        if rng.random() < 0.7:
            pieces += [("doctype", '<!DOCTYPE cross-domain-policy SYSTEM "http://example.com/xml/dtds/cross-domain-policy.dtd">'),
                       ("white", "\n")]
        pieces += [("tag", "<cross-domain-policy>"), ("white", "\n  ")]
        if rng.random() < 0.5:
            pieces += [("comment", "<!-- policy for the lab's servers -->"), ("white", "\n  ")]
        pieces += [("empty", '<site-control permitted-cross-domain-policies="%s"/>'
                    % rng.choice(["master-only", "by-content-type", "all", "none"])), ("white", "\n  ")]
        for _ in range(rng.randint(1, 4)):
            domain = rng.choice(["*", "*.example.com", "127.0.0.1", "lab.example.org"])
            pieces += [("empty", '<allow-access-from domain="%s" to-ports="%s" secure="%s"/>'
                        % (domain, rng.choice(["80", "443,8080", "*", "1024-2048"]), rng.choice(["true", "false"]))),
                       ("white", "\n  ")]
        if rng.random() < 0.5:
            pieces += [("empty", "<allow-http-request-headers-from domain='*' headers='SOAPAction,X-Lab'/>"), ("white", "\n")]
        pieces.append(("end", "</cross-domain-policy>"))
        documents.append(pieces)
    return documents


def edit(pieces, kinds, change):
    """A copy with one piece of KINDS changed by CHANGE (text -> text or None), or None."""
    places = [i for i, (kind, text) in enumerate(pieces) if kind in kinds and change(text) is not None]
    if not places:
        return None
    i = rng.choice(places)
    out = list(pieces)
    out[i] = (pieces[i][0], change(pieces[i][1]))
    return out


def delete_one(text, characters):
    places = [i for i, c in enumerate(text) if c in characters]
    if not places:
        return None
    i = rng.choice(places)
    return text[:i] + text[i + 1:]


def value_places(text):
    """Where attribute values open in a tag's text."""
    places = []
    for i, c in enumerate(text):
        if c == "=":
            j = i + 1
            while j < len(text) and text[j] in " \t\n":
                j += 1
            if j < len(text) and text[j] in "'\"":
                places.append((i, j))
    return places


def insert_in_value(text, what):
    places = value_places(text)
    if not places:
        return None
    _, quote = rng.choice(places)
    return text[:quote + 1] + what + text[quote + 1:]


def unquote_value(text):
    places = value_places(text)
    if not places:
        return None
    _, at = rng.choice(places)
    close = text.find(text[at], at + 1)
    return text[:at] + text[at + 1:close] + text[close + 1:]


def drop_value(text):
    places = value_places(text)
    if not places:
        return None
    eq, at = rng.choice(places)
    close = text.find(text[at], at + 1)
    return text[:eq] + text[close + 1:]


def unterminated(pieces, kind, closer):
    """The last piece of KIND without its closer (nothing later closes it)."""
    places = [i for i, (k, _) in enumerate(pieces) if k == kind]
    if not places:
        return None
    i = places[-1]
    out = list(pieces)
    text = pieces[i][1]
    out[i] = (kind, text[:len(text) - len(closer)])
    return out


def mutations(pieces):
    text = joined(pieces)
    out = []
    for _ in range(3):
        if len(text) > 1:
            out.append(text[:rng.randrange(1, len(text))])
    tag_kinds = ("tag", "empty")
    for changed in [
        edit(pieces, tag_kinds, lambda t: delete_one(t, "'\"") if value_places(t) else None),
        edit(pieces, tag_kinds + ("end",), lambda t: t[:-1]),
        edit(pieces, tag_kinds, lambda t: delete_one(t, "=") if value_places(t) else None),
        edit(pieces, tag_kinds, lambda t: insert_in_value(t, "<")),
        edit(pieces, tag_kinds, lambda t: insert_in_value(t, "\n")),
        edit(pieces, tag_kinds, unquote_value),
        edit(pieces, tag_kinds, drop_value),
        edit(pieces, ("end",), lambda t: t.replace("</", "</q", 1)),
        edit(pieces, ("end",), lambda t: ""),
        unterminated(pieces, "comment", "-->"),
        unterminated(pieces, "cdata", "]]>"),
        unterminated(pieces, "decl", "?>"),
        unterminated(pieces, "doctype", ">") if ">" not in joined(p for p in pieces if p[0] == "text") else None,
    ]:
        if changed is not None:
            out.append(joined(changed))
    out.append(text + text[text.find("<", text.find("?>") + 1 if "?>" in text else 0):])  # a second root
    out.append(text + "x")                                                                   # text after the root
    return out


def structure_holds(outline):
    """Matching, nesting tags, one root element, only white space outside
    it, and no tag begun inside another's name."""
    stack = []
    roots = 0
    for item in outline:
        kind, _, name = item.partition(":")
        if "<" in name:
            return False
        if kind in ("S", "X") and not stack:
            roots += 1
        if kind == "S":
            stack.append(name)
        elif kind == "E":
            if not stack or stack.pop() != name.rstrip(" \t\r\n"):
                return False
        elif kind in ("T", "C") and not stack:
            return False
    return not stack and roots == 1


def xmllint_accepts(path):
    result = children.run(["xmllint", "--noout", "--nonet", path], capture_output=True)
    return result.returncode == 0


def main():
    corpus = []
    for pieces in [generated_document() for _ in range(220)] + lab_labels() + policy_files():
        corpus.append(("whole", joined(pieces)))
        corpus += [("mutated", m) for m in mutations(pieces)]
    known = [("known", text) for text, _ in KNOWN_DIFFERENCES]
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for i, (_, text) in enumerate(corpus + known):
            path = os.path.join(folder, "%05d.xml" % i)
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            paths.append(path)
        result = children.run([DRIVER], input="\n".join(paths) + "\n", capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit("driver failed: " + result.stderr)
        lines = result.stdout.splitlines()
        if len(lines) != len(paths):
            sys.exit("%d answers for %d files" % (len(lines), len(paths)))
        with ThreadPoolExecutor(4) as pool:
            lint = list(pool.map(xmllint_accepts, paths))

    counts = {"accepted": 0, "tokenizer error": 0, "tag matching": 0}
    for (what, text), line, accepted in zip(corpus + known, lines, lint):
        fields = line.split(" ")
        result8, result16, same, outline = int(fields[0]), int(fields[1]), fields[2], fields[3:]
        shown = "%s %r (%s)" % (what, text[:160], line[:120])
        if same != "same":
            failures.append("the two forms differ: " + shown)
        tokens_ok = result8 == -1
        if what == "known":
            expected = dict(KNOWN_DIFFERENCES)[text]
            if tokens_ok != expected or accepted == (tokens_ok and structure_holds(outline)):
                failures.append("no longer a known difference: %s, xmllint %s" % (shown, "accepts" if accepted else "rejects"))
            continue
        if not tokens_ok:
            counts["tokenizer error"] += 1
            if accepted:
                failures.append("tokenizer error where xmllint accepts: " + shown)
        elif structure_holds(outline):
            counts["accepted"] += 1
            if not accepted:
                failures.append("accepted by the tokenizers, rejected by xmllint: " + shown)
        else:
            counts["tag matching"] += 1
            if accepted:
                failures.append("structure check fails where xmllint accepts: " + shown)
    print("%d documents: %s; %d known differences" % (len(corpus), ", ".join("%s %d" % kv for kv in counts.items()), len(known)))
    for f in failures[:40]:
        print(f)
    if failures:
        sys.exit("%d disagreements" % len(failures))
    # A corpus that exercises all three outcomes, or the test proves little.
    if min(counts.values()) < 100:
        sys.exit("too few documents of one outcome: %s" % counts)


main()
