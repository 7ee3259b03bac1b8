// node amf3_describe.js DIR: for every DIR/*.amf, decodes the value with the
// independent AMF3 codec (found through NODE_PATH), resolves its string and
// object references by the format's table rules, and writes the one-line
// description of Amf3Describe.h (wire order) to DIR/*.got, or the codec's
// message to DIR/*.err. Then writes the codec's own encodings of a few
// values to DIR/npm-N.bin, each with its description in DIR/npm-N.want.
// Exits 2 when the codec cannot be loaded.
const fs = require('fs');
const path = require('path');
const { loadCodec, hex, bits } = require('../../support/amf_npm_codec');
const AMF3 = loadCodec('AMF3');

class Resolver {
  constructor() { this.strings = []; this.objects = 0; }
  string(sor) {
    if (sor.$lengthOrReference & 1) {
      const s = sor.$value ?? '';
      if (s !== '') this.strings.push(s);
      return s;
    }
    const s = this.strings[sor.$lengthOrReference >> 1];
    if (s === undefined) throw new Error('string reference to nothing');
    return s;
  }
  complex(header) {
    if (!(header & 1)) throw new Error('object references are not resolved by this codec');
    return '#' + this.objects++ + '=';
  }
  value(v) {
    switch (v.marker) {
      case 0: case 1: return 'n';
      case 2: return 'f';
      case 3: return 't';
      case 4: return 'i:' + v.$value;
      case 5: return 'd:' + bits(v.$value);
      case 6: return 's:' + hex(this.string(v.stringOrReference));
      case 7: case 11: {
        const at = this.complex(v.stringOrReference.$lengthOrReference);
        return at + (v.marker === 7 ? 'X:' : 'x:') + hex(v.stringOrReference.$value ?? '');
      }
      case 8: return this.complex(v.$indicator) + 'D:' + bits(v.$value);
      case 9: {
        const at = this.complex(v.$denseLengthOrReference);
        const assoc = v.associativeValues.filter(a => (a.$key.$lengthOrReference) !== 1)
          .map(a => hex(this.string(a.$key)) + '=' + this.value(a.value));
        const dense = v.$values.map(x => this.value(x));
        return at + '[' + assoc.join(',') + '|' + dense.join(',') + ']';
      }
      case 13: case 14: {
        const at = this.complex(v.$lengthOrReference);
        const b = Buffer.from(Object.values(v.bytes));
        const out = [];
        for (let i = 0; i + 4 <= b.length; i += 4) out.push(v.marker === 13 ? b.readInt32BE(i) : b.readUInt32BE(i));
        return at + '<' + (v.marker === 13 ? 'I' : 'U') + (v.isFixed ? '!' : '') + out.join(',') + '>';
      }
      case 17: {
        const at = this.complex(v.$lengthOrReference);
        const entries = v.$entries.map(e => this.value(e.key) + ':' + this.value(e.value));
        return at + '{' + (v.hasWeakKeys ? 'w' : '') + entries.join(',') + '}';
      }
      default: throw new Error('kind ' + v.marker + ' is not decoded by this codec');
    }
  }
}

const dir = process.argv[2];
for (const name of fs.readdirSync(dir).filter(n => n.endsWith('.amf'))) {
  const base = path.join(dir, name.slice(0, -4));
  try {
    const value = AMF3.Value.deserialize(fs.readFileSync(path.join(dir, name)));
    fs.writeFileSync(base + '.got', new Resolver().value(value));
  } catch (e) {
    fs.writeFileSync(base + '.err', String(e.message).split('\n')[0]);
  }
}

// The codec's encoder, on the kinds it encodes as the format says.
const own = [
  [AMF3.Value.int(0), 'i:0'],
  [AMF3.Value.int(300000), 'i:300000'],
  [AMF3.Value.int(2097151), 'i:2097151'],
  [AMF3.Value.double(-2.5), 'd:' + bits(-2.5)],
  [AMF3.Value.string(''), 's:'],
  [AMF3.Value.string('h\u00e9llo \u20ac'), 's:' + hex('h\u00e9llo \u20ac')],
  [AMF3.Value.date(new Date(1.5e12)), '#0=D:' + bits(1.5e12)],
  [AMF3.Value.xml('<a b="1"/>'), '#0=x:' + hex('<a b="1"/>')],
];
own.forEach(([value, want], i) => {
  fs.writeFileSync(path.join(dir, 'npm-' + i + '.bin'), Buffer.from(value.serialize()));
  fs.writeFileSync(path.join(dir, 'npm-' + i + '.want'), want);
});
