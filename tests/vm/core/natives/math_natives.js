// Reads "op bits..." a line (bits: the 16 hex digits of a double) and prints the 16 hex digits of
// node's Math[op] of the arguments, or "nan" (NaN payloads are not compared).
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
const view = new DataView(new ArrayBuffer(8));
const number = (bits) => {
  view.setBigUint64(0, BigInt('0x' + bits));
  return view.getFloat64(0);
};
const bits = (x) => {
  if (Number.isNaN(x)) return 'nan';
  view.setFloat64(0, x);
  return view.getBigUint64(0).toString(16).padStart(16, '0');
};
const out = lines.map((line) => {
  const [op, ...args] = line.split(' ');
  return bits(Math[op](...args.map(number)));
});
process.stdout.write(out.join('\n') + '\n');
