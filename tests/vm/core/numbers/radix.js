// Reads lines "bits radix" (bits: 16 hex digits of a double) and prints x.toString(radix).
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
const view = new DataView(new ArrayBuffer(8));
const out = lines.map((line) => {
  const [bits, radix] = line.split(' ');
  view.setBigUint64(0, BigInt('0x' + bits));
  return view.getFloat64(0).toString(Number(radix));
});
process.stdout.write(out.join('\n') + '\n');
