// node amf3_roundtrip.js DIR: decodes every DIR/*.amf with the independent
// AMF3 codec (found through NODE_PATH), encodes the decoded value again and
// writes it to DIR/*.back; a value it cannot handle leaves DIR/*.err with
// the codec's message. Exits 2 when the codec cannot be loaded.
const fs = require('fs');
const path = require('path');
const { loadCodec } = require('../../../support/amf_npm_codec');
const AMF3 = loadCodec('AMF3');
const dir = process.argv[2];
for (const name of fs.readdirSync(dir).filter(n => n.endsWith('.amf'))) {
  const base = path.join(dir, name.slice(0, -4));
  try {
    const value = AMF3.Value.deserialize(fs.readFileSync(path.join(dir, name)));
    fs.writeFileSync(base + '.back', Buffer.from(value.serialize()));
  } catch (e) {
    fs.writeFileSync(base + '.err', String(e.message).split('\n')[0]);
  }
}
