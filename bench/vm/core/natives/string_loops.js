// node --jitless string_loops.js <indexOf|split> <count>: runs the loop of
// StringNativesBench and prints its nanoseconds.
const [op, countText] = process.argv.slice(2);
const count = Number(countText);
const sentence = 'the quick brown fox jumps over the lazy dog, then the fox sleeps';
const list = 'alpha,beta,gamma,delta,epsilon';
let sink = 0;
const start = process.hrtime.bigint();
if (op === 'indexOf') {
  for (let i = 0; i < count; ++i) sink += sentence.indexOf('sleeps', i & 7);
} else if (op === 'split') {
  // A limit keeps node away from its cache of split results.
  for (let i = 0; i < count; ++i) sink += list.split(',', 100).length;
} else {
  throw new Error('unknown loop ' + op);
}
const elapsed = process.hrtime.bigint() - start;
if (sink === 0) throw new Error('loop did nothing');
process.stdout.write(String(elapsed) + '\n');
