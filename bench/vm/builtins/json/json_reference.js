// node json_reference.js <parse|stringify> <file>: reads the document of
// JSONBench and prints the processor nanoseconds of one JSON.parse, or of
// one JSON.stringify of the parsed value.
const fs = require('fs');
const [mode, file] = process.argv.slice(2);
const text = fs.readFileSync(file, 'utf8');
const value = mode === 'stringify' ? JSON.parse(text) : null;
const start = process.cpuUsage();
const result = mode === 'stringify' ? JSON.stringify(value) : JSON.parse(text);
const used = process.cpuUsage(start);
const elapsed = (used.user + used.system) * 1000;
if (!result) throw new Error('no result');
process.stdout.write(String(elapsed) + '\n');
