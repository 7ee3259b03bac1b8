// node --jitless call_loop.js: 10^7 calls of a method adding to an instance
// field, as CallBench's compiled Counter.add; prints the processor nanoseconds of the loop.
class Counter {
    constructor() { this.count = 100; }
    add(n) { this.count = (this.count + (n | 0)) | 0; return this.count; }
}
const calls = 10000000;
const counter = new Counter();
const start = process.cpuUsage();
for (let i = 0; i < calls; ++i)
    counter.add(1);
const used = process.cpuUsage(start);
const elapsed = (used.user + used.system) * 1000;
if (counter.count !== 100 + calls) throw new Error('the counter reached ' + counter.count);
process.stdout.write(String(elapsed) + '\n');
