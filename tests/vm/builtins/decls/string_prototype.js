// Reads one case a line, "op receiver arg...", and prints node's answer of
// String.prototype[op].call(receiver, ...args) in the same encoding.
// Values: s<units> a string (UTF-16 units as 4 hex digits each, "s-" when
// empty), n<16 hex digits> a double, i<decimal> an int, u undefined, z null,
// t true, f false, r<units>/<flags> a RegExp, a the Array [1, 2], o an Object.
// Answers: s<units>, n<number text>, null, <count>:<elements> for an Array
// (elements as units, "u" for undefined), throw:<error name>; localeCompare
// answers the sign only.
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
const { text, hex, number } = require('../../core/natives/units_hex.js');
const value = (token) => {
  const rest = token.slice(1);
  switch (token[0]) {
    case 's': return text(rest);
    case 'n': return number(rest);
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
