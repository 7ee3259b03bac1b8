// Reference answers for the atom differential test. Each input line is a
// pair of values "A<TAB>B", each "n:<16 hex digits of the double's bits>",
// "s:<hex of the UTF-8 text>", "b:0", "b:1", "null" or "undef". Each output
// line: ToInt32(A) ToNumber(A) ToBoolean(A) A==B A===B A<B, space-separated,
// ToNumber as the double's bits ("nan" for any NaN), A<B as t, f or u.
const readline = require('readline');
const buffer = new ArrayBuffer(8);
const view = new DataView(buffer);

function decode(text) {
    if (text === 'null') return null;
    if (text === 'undef') return undefined;
    if (text.startsWith('b:')) return text[2] === '1';
    if (text.startsWith('s:')) return Buffer.from(text.slice(2), 'hex').toString('utf8');
    view.setBigUint64(0, BigInt('0x' + text.slice(2)));
    return view.getFloat64(0);
}

function bits(x) {
    if (Number.isNaN(x)) return 'nan';
    view.setFloat64(0, x);
    return view.getBigUint64(0).toString(16).padStart(16, '0');
}

const out = [];
const rl = readline.createInterface({ input: process.stdin });
rl.on('line', (line) => {
    const [ta, tb] = line.split('\t');
    const a = decode(ta), b = decode(tb);
    const lt = a < b ? 't' : (a >= b ? 'f' : 'u');
    out.push([a | 0, bits(Number(a)), Boolean(a) ? 1 : 0, a == b ? 1 : 0, a === b ? 1 : 0, lt].join(' '));
});
rl.on('close', () => process.stdout.write(out.join('\n') + '\n'));
