// node --jitless fib.js: the recursive Fibonacci of InterpreterBench; prints the processor nanoseconds of fib(30).
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
const start = process.cpuUsage();
const result = fib(30);
const used = process.cpuUsage(start);
const elapsed = (used.user + used.system) * 1000;
if (result !== 832040) throw new Error('fib(30) gave ' + result);
process.stdout.write(String(elapsed) + '\n');
