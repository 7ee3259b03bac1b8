// node [--jitless] event_dispatch.js <listeners> <dispatches>: one
// EventTarget with that many listeners, each counting, dispatched to that
// many times; prints the nanoseconds of the loop.
const listeners = Number(process.argv[2]);
const dispatches = Number(process.argv[3]);
const target = new EventTarget();
let calls = 0;
for (let i = 0; i < listeners; ++i)
    target.addEventListener('enterFrame', () => { ++calls; });
const start = process.hrtime.bigint();
for (let i = 0; i < dispatches; ++i)
    target.dispatchEvent(new Event('enterFrame'));
const elapsed = process.hrtime.bigint() - start;
if (calls !== listeners * dispatches) throw new Error('listeners ran ' + calls + ' times');
process.stdout.write(String(elapsed) + '\n');
