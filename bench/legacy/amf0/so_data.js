// node so_data.js: builds the shared-object data set of Amf0SharedDataBench
// (the same members and values), encodes it as one AMF0 object with the
// independent codec (through NODE_PATH), decodes those bytes, and prints
// "<encode MB/s> <decode MB/s> <bytes>". Exits 2 when the codec cannot be
// loaded.
let AMF0;
try {
  require('reflect-metadata');
  AMF0 = require('@astronautlabs/amf').AMF0;
} catch (e) {
  process.exit(2);
}
const members = Number(process.argv[2] || 8000);
const data = {};
for (let i = 0; i < members; ++i) {
  data['player' + i] = {
    name: 'name-' + i + '-' + 'x'.repeat(i % 64),
    score: i * 1.25,
    level: i % 100,
    online: (i % 3) === 0,
    tags: ['a' + (i % 7), 'b' + (i % 11), 'c' + (i % 13)],
  };
}
const time = (f, rounds) => {
  f();
  const start = process.hrtime.bigint();
  for (let r = 0; r < rounds; ++r) f();
  return Number(process.hrtime.bigint() - start) / 1e9 / rounds;
};
let bytes;
const encode = time(() => { bytes = Buffer.from(AMF0.Value.any(data).serialize()); }, 3);
const decode = time(() => AMF0.Value.deserialize(bytes), 3);
console.log((bytes.length / 1e6 / encode).toFixed(2) + ' ' + (bytes.length / 1e6 / decode).toFixed(2) + ' ' + bytes.length);
