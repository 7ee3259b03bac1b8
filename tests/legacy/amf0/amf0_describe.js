// node amf0_describe.js DIR: for every DIR/*.amf, decodes one value with
// the independent AMF0 codec (found through NODE_PATH), resolves its
// references by the format's own table rule (every anonymous object, typed
// object, ECMA array and strict array is appended in the order it is read)
// and writes the description of Amf0Describe.h to DIR/*.got, or the codec's
// message to DIR/*.err. Then writes the codec's own encodings of a few
// values to DIR/npm-N.bin, each with its description in DIR/npm-N.want
// (no ECMA array: the encoder ends one with 00 09, a byte short).
// Exits 2 when the codec cannot be loaded.
const fs = require('fs');
const path = require('path');
const { loadCodec, hex, bits } = require('../../support/amf_npm_codec');
const AMF0 = loadCodec('AMF0');

// Complex values in wire order, for references.
function collect(v, table) {
  switch (v.marker) {
    case 3: case 16: table.push(v); v.properties.forEach(p => collect(p.value, table)); break;
    case 8: table.push(v); v._properties.forEach(p => collect(p.value, table)); break;
    case 10: table.push(v); AMF0.StrictArrayValue.elementValues(v).forEach(e => collect(e, table)); break;
  }
}

function describe(v, table, stack) {
  if (v.marker === 7) {
    const target = table[v.index];
    if (target === undefined) throw new Error('reference ' + v.index + ' past the table of ' + table.length);
    v = target;
  }
  const at = stack.indexOf(v);
  if (at >= 0) return '^' + (stack.length - at);
  const members = (props) => props.filter(p => p.key !== '')
    .map(p => hex(p.key) + '=' + describe(p.value, table, stack)).join(',');
  switch (v.marker) {
    case 0: return 'n:' + bits(v.value);
    case 1: return v.value ? 't' : 'f';
    case 2: case 12: return 's:' + hex(v.value);
    case 5: return 'z';
    case 6: return 'u';
    case 11: return 'D:' + bits(v.value.getTime());
    case 15: return 'X:' + hex(v.value);
    case 3: case 16: case 8: {
      stack.push(v);
      const body = members(v.marker === 8 ? v._properties : v.properties);
      stack.pop();
      if (v.marker === 3) return 'O{' + body + '}';
      if (v.marker === 16) return 'T' + hex(v.className) + '{' + body + '}';
      return 'E' + v._count + '{' + body + '}';
    }
    case 10: {
      stack.push(v);
      const body = AMF0.StrictArrayValue.elementValues(v).map(e => describe(e, table, stack)).join(',');
      stack.pop();
      return 'S[' + body + ']';
    }
    default: throw new Error('marker ' + v.marker);
  }
}

function describeTop(v) {
  const table = [];
  collect(v, table);
  return describe(v, table, []);
}

const dir = process.argv[2];
for (const name of fs.readdirSync(dir).filter(n => n.endsWith('.amf')).sort()) {
  const base = path.join(dir, name.slice(0, -4));
  try {
    const bytes = fs.readFileSync(path.join(dir, name));
    fs.writeFileSync(base + '.got', describeTop(AMF0.Value.deserialize(bytes)));
  } catch (e) {
    fs.writeFileSync(base + '.err', String(e && e.message || e).split('\n')[0]);
  }
}

// The codec's own encodings.
const own = [
  AMF0.Value.any({ a: 1.5, b: 'text', c: true, d: null, nested: { x: -2, y: 'e' } }),
  AMF0.Value.array([1, 'a', false, null, undefined, 'long'.repeat(20000)]),
  AMF0.Value.date(new Date(Date.UTC(2001, 8, 9, 1, 46, 40))),
  AMF0.Value.xmlDocument('<a x="1"><b /></a>'),
  AMF0.Value.object({ px: 3, py: 4 }, 'Point'),
  AMF0.Value.string('s'.repeat(65536)),
];
own.forEach((v, i) => {
  fs.writeFileSync(path.join(dir, 'npm-' + i + '.bin'), Buffer.from(v.serialize()));
  fs.writeFileSync(path.join(dir, 'npm-' + i + '.want'), describeTop(v));
});
