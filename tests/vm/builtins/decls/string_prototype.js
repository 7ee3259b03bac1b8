// Reads one case a line, "op receiver arg...", and prints node's answer of
// String.prototype[op].call(receiver, ...args) in the same encoding.
// Values: s<units> a string (UTF-16 units as 4 hex digits each, "s-" when
// empty), n<16 hex digits> a double, i<decimal> an int, u undefined, z null,
// t true, f false, r<units>/<flags> a RegExp, a the Array [1, 2], o an Object.
// Answers: s<units>, n<number text>, null, <count>:<elements> for an Array
// (elements as units, "u" for undefined), throw:<error name>; localeCompare
// answers the sign only.
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
const view = new DataView(new ArrayBuffer(8));
const text = (hex) => {
  if (hex === '-') return '';
  let out = '';
  for (let i = 0; i < hex.length; i += 4) out += String.fromCharCode(parseInt(hex.substr(i, 4), 16));
  return out;
};
const hex = (s) => {
  if (s.length === 0) return '-';
  let out = '';
  for (let i = 0; i < s.length; ++i) out += s.charCodeAt(i).toString(16).padStart(4, '0');
  return out;
};
const value = (token) => {
  const rest = token.slice(1);
  switch (token[0]) {
    case 's': return text(rest);
    case 'n':
      view.setBigUint64(0, BigInt('0x' + rest));
      return view.getFloat64(0);
    case 'i': return Number(rest);
    case 'u': return undefined;
    case 'z': return null;
    case 't': return true;
    case 'f': return false;
    case 'r': {
      const slash = rest.indexOf('/');
      return new RegExp(text(rest.slice(0, slash)), rest.slice(slash + 1));
    }
    case 'a': return [1, 2];
    case 'o': return {};
    default: throw new Error('unknown value ' + token);
  }
};
const show = (result) => {
  if (typeof result === 'string') return 's' + hex(result);
  if (typeof result === 'number') return 'n' + String(result);
  if (result === null) return 'null';
  if (Array.isArray(result))
    return result.length + ':' + result.map((e) => (e === undefined ? 'u' : hex(e))).join(',');
  throw new Error('unexpected result ' + result);
};
const out = lines.map((line) => {
  const [op, receiver, ...args] = line.split(' ');
  try {
    const result = String.prototype[op].call(value(receiver), ...args.map(value));
    return op === 'localeCompare' ? 'n' + Math.sign(result) : show(result);
  } catch (e) {
    return 'throw:' + e.name;
  }
});
process.stdout.write(out.join('\n') + '\n');
