// Prints the rows of the ECMA-defined cases of escape, unescape, parseInt and
// parseFloat that GlobalNativesTest.cpp holds: `node ecma_cases.js`.
const esc = ["abc", "a b", "100%", "x=1&y=2", "", "AZaz09"];
const unesc = ["%41%42", "a%20b", "%4", "%zz", "100%", "%7e"];
const ints = [["42"], ["-42"], ["  42"], ["\t\n\r 7"], ["42abc"], ["abc"], [""], ["ff", 16], ["FF", 16], ["z", 36], ["12", 3], ["-0x10", 16], ["0x1A", 16], ["101", 2], ["9", 8], ["3.9"], ["+5"], ["--5"]];
const floats = ["3.5", "  -1.5e3x", "1e", ".5", "-.5e-2", "abc", "", "+2", "12.34.56", "0x10", "1e400"];
const q = s => JSON.stringify(s);
const num = v => Number.isNaN(v) ? "kNaN" : (v === Infinity ? "kInf" : String(v));
for (const s of esc) console.log(`{ ${q(s)}, ${q(escape(s))} },`);
console.log("--");
for (const s of unesc) console.log(`{ ${q(s)}, ${q(unescape(s))} },`);
console.log("--");
for (const [s, r] of ints) console.log(`{ ${q(s)}, ${r === undefined ? "std::nullopt" : r}, ${num(r === undefined ? parseInt(s) : parseInt(s, r))} },`);
console.log("--");
for (const s of floats) console.log(`{ ${q(s)}, ${num(parseFloat(s))} },`);
