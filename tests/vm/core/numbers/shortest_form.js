// Reads IEEE-754 bit patterns (16 hex digits a line) and prints String(x) of each.
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
const view = new DataView(new ArrayBuffer(8));
const out = lines.map((line) => {
  view.setBigUint64(0, BigInt('0x' + line));
  return String(view.getFloat64(0));
});
process.stdout.write(out.join('\n') + '\n');
