// Reads one case a line and prints node's answer in the same encoding:
//   substr|substring|slice S A B    charAt|charCodeAt S A    indexOf|lastIndexOf S T A    split S D L
// Strings are UTF-16 units as 4 hex digits each ("-" when empty), numbers the 16 hex digits of a
// double, L a decimal limit or "u" (none). A split prints its element count, ':' and the elements
// joined by ','.
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((line) => line.length > 0);
const { text, hex, number } = require('./units_hex.js');
const out = lines.map((line) => {
  const [op, s, a, b] = line.split(' ');
  const subject = text(s);
  switch (op) {
    case 'substr': case 'substring': case 'slice':
      return hex(subject[op](number(a), number(b)));
    case 'charAt':
      return hex(subject.charAt(number(a)));
    case 'charCodeAt': {
      const code = subject.charCodeAt(number(a));
      return Number.isNaN(code) ? 'NaN' : String(code);
    }
    case 'indexOf': case 'lastIndexOf':
      return String(subject[op](text(a), number(b)));
    case 'split': {
      const parts = b === 'u' ? subject.split(text(a)) : subject.split(text(a), Number(b));
      return parts.length + ':' + parts.map(hex).join(',');
    }
    default:
      throw new Error('unknown operation ' + op);
  }
});
process.stdout.write(out.join('\n') + '\n');
