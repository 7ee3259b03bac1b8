// Reference answers for the RegExp differential test. Each input line:
// op, pattern, flags, subject, argument, limit (tab-separated; texts as hex
// of their UTF-8). Each output line is the answer for that line; texts as
// hex, undefined as "u", lists comma-separated.
const readline = require('readline');

const unhex = (h) => Buffer.from(h, 'hex').toString('utf8');
const hex = (s) => (s === undefined ? 'u' : Buffer.from(s, 'utf8').toString('hex'));

function run(op, re, s, arg, limit) {
    switch (op) {
    case 'exec': {
        if (!re.global) {
            const m = re.exec(s);
            return m ? m.index + ' ' + Array.from(m, hex).join(',') : 'null';
        }
        const steps = [];
        for (let i = 0; i < 100; ++i) {
            const m = re.exec(s);
            if (!m) {
                steps.push('null:' + re.lastIndex);
                break;
            }
            steps.push(m.index + ':' + re.lastIndex);
            if (m[0].length === 0)
                break;
        }
        return steps.join(' ');
    }
    case 'search':
        return String(s.search(re));
    case 'match':
        return (s.match(re) || []).map(hex).join(',');
    case 'replace':
        return hex(s.replace(re, arg));
    case 'replacefn':
        return hex(s.replace(re, (...args) => {
            const groups = args.slice(0, args.length - 2).map((g) => (g === undefined ? '' : g));
            // The position handed over is a UTF-8 byte offset (listed in the differences).
            const position = Buffer.byteLength(s.slice(0, args[args.length - 2]), 'utf8');
            return '[' + groups.join('|') + '@' + position + ']';
        }));
    case 'split':
        return s.split(re, limit).map(hex).join(',');
    }
    return 'bad op';
}

const out = [];
const rl = readline.createInterface({ input: process.stdin });
rl.on('line', (line) => {
    const [op, pattern, flags, subject, arg, limit] = line.split('\t');
    out.push(run(op, new RegExp(unhex(pattern), flags), unhex(subject), unhex(arg), Number(limit)));
});
rl.on('close', () => process.stdout.write(out.join('\n') + '\n'));
