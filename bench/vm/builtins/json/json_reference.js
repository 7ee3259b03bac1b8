// node json_reference.js <parse|stringify> <file>: reads the document of
// JSONBench and prints the nanoseconds of one JSON.parse, or of one
// JSON.stringify of the parsed value.
const fs = require('fs');
const [mode, file] = process.argv.slice(2);
const text = fs.readFileSync(file, 'utf8');
const value = mode === 'stringify' ? JSON.parse(text) : null;
const start = process.hrtime.bigint();
const result = mode === 'stringify' ? JSON.stringify(value) : JSON.parse(text);
const elapsed = process.hrtime.bigint() - start;
if (!result) throw new Error('no result');
process.stdout.write(String(elapsed) + '\n');
