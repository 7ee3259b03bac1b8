// node span_encode.js N: encodes the member values of N span records (the
// same names, spans and deltas as SpanRecordBench.cpp) with the independent
// AMF3 codec (through NODE_PATH) and prints the ns per record. That codec
// cannot encode traited objects, so each record is its three values: the
// name as a string, span and delta as integers (doubles past 2^28 - 1).
// Exits 2 when the codec cannot be loaded.
let AMF3;
try {
  require('reflect-metadata');
  AMF3 = require('@astronautlabs/amf').AMF3;
} catch (e) {
  process.exit(2);
}
const n = Number(process.argv[2] || 100000);
const names = ['.player.cpu', '.swf.frame', '.as.doactions', '.rend.display', '.tlm.doplay', '.gc.Reap', '.net.load', '.exit'];
const number = (v) => v <= 0x0FFFFFFF ? AMF3.Value.int(v) : AMF3.Value.double(v);
let bytes = 0;
const encode = (i) => {
  const span = 1000 + i * 17;
  const delta = (i * 7919) % 5000;
  bytes += AMF3.Value.string(names[i % names.length]).serialize().length;
  bytes += number(span).serialize().length;
  bytes += number(delta).serialize().length;
};
for (let i = 0; i < Math.min(n, 2000); ++i) encode(i);   // warm up
const start = process.hrtime.bigint();
for (let i = 0; i < n; ++i) encode(i);
const ns = Number(process.hrtime.bigint() - start) / n;
console.log(ns.toFixed(1) + ' ' + bytes);
