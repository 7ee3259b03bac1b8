// Reads "bits precision" lines (bits: 16 hex digits of a double) and prints x.toPrecision(precision) of each.
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
const view = new DataView(new ArrayBuffer(8));
const out = lines.map((line) => {
  const [bits, precision] = line.split(' ');
  view.setBigUint64(0, BigInt('0x' + bits));
  return view.getFloat64(0).toPrecision(Number(precision));
});
process.stdout.write(out.join('\n') + '\n');
