// node --jitless array_sort.js <numbers|strings> <count>: sorts the data of
// ArraySortBench (numeric sort of Numbers, string sort of strings) and prints
// the nanoseconds of the sort alone.
const [kind, countText] = process.argv.slice(2);
const count = Number(countText);
// The same linear congruential sequence as the benchmark.
let state = 12345;
const next = () => {
  state = (state * 1103515245 + 12345) % 2147483648;
  return state;
};
const data = [];
for (let i = 0; i < count; ++i) data.push(kind === 'numbers' ? next() / 1024 : 'k' + next().toString(36));
const start = process.hrtime.bigint();
if (kind === 'numbers') data.sort((a, b) => a - b);
else data.sort();
const elapsed = process.hrtime.bigint() - start;
if (data.length !== count) throw new Error('sort lost elements');
process.stdout.write(String(elapsed) + '\n');
