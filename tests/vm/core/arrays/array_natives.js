// Reads one case a line and prints node's answer in the same encoding:
//   splice ARR N [N] ITEMS | slice ARR N N | concat ARR PARTS | indexOf|lastIndexOf ARR V I
//   push|unshift ARR ITEMS | pop ARR
// ARR and ITEMS: elements joined by ',' with '_' for a hole ("-" when empty); N the 16 hex
// digits of a double, or 'x' when the argument is left out; PARTS ';'-joined arrays in
// brackets or plain ints ("-" when none); V and I decimal ints. Values print as decimals,
// undefined as 'u'; an answer is the result, '|' and the receiver afterwards.
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
const view = new DataView(new ArrayBuffer(8));
const number = (bits) => {
  view.setBigUint64(0, BigInt('0x' + bits));
  return view.getFloat64(0);
};
const array = (text) => {
  const out = [];
  if (text === '-') return out;
  text.split(',').forEach((e, i) => { if (e !== '_') out[i] = Number(e); else out.length = i + 1; });
  return out;
};
const value = (v) => (v === undefined ? 'u' : String(v));
const show = (a) => {
  const parts = [];
  for (let i = 0; i < a.length; ++i) parts.push(i in a ? value(a[i]) : '_');
  return parts.length ? parts.join(',') : '-';
};
const out = lines.map((line) => {
  const [op, arr, x, y, z] = line.split(' ');
  const a = array(arr);
  switch (op) {
    case 'splice': {
      const args = [];
      if (x !== 'x') args.push(number(x));
      if (y !== 'x') args.push(number(y));
      if (args.length === 2) args.push(...array(z));
      return show(a.splice(...args)) + '|' + show(a);
    }
    case 'slice': return show(a.slice(number(x), number(y))) + '|' + show(a);
    case 'concat': {
      const parts = x === '-' ? [] : x.split(';').map((p) => (p[0] === '[' ? array(p.slice(1, -1)) : Number(p)));
      return show(a.concat(...parts)) + '|' + show(a);
    }
    case 'indexOf': case 'lastIndexOf': return String(a[op](Number(x), Number(y))) + '|' + show(a);
    case 'push': case 'unshift': return String(a[op](...array(x))) + '|' + show(a);
    case 'pop': return value(a.pop()) + '|' + show(a);
  }
  return '?';
});
process.stdout.write(out.join('\n') + '\n');
