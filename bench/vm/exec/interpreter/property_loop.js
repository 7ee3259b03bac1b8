// node --jitless property_loop.js: the property-access loop of InterpreterBench; prints its processor nanoseconds.
const o = {};
const start = process.cpuUsage();
o.x = 0;
for (let i = 0; i < 1000000; i++) o.x = o.x + i;
const used = process.cpuUsage(start);
const elapsed = (used.user + used.system) * 1000;
if (o.x !== 499999500000) throw new Error('the loop gave ' + o.x);
process.stdout.write(String(elapsed) + '\n');
