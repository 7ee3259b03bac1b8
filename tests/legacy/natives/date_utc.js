// UTC fields and setters of time values, from node's Date.
// In:  "time month date hours minutes year" a line.
// Out: the eight UTC getters (full year to milliseconds), Date.UTC of
//      those fields, then the time after setUTCMonth(month, date),
//      setUTCHours(hours, minutes) and setUTCFullYear(year), a line.
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter(Boolean);
const out = [];
for (const line of lines) {
  const [t, month, date, hours, minutes, year] = line.split(' ').map(Number);
  const d = new Date(t);
  const f = [d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(), d.getUTCDay(), d.getUTCHours(),
             d.getUTCMinutes(), d.getUTCSeconds(), d.getUTCMilliseconds()];
  const utc = Date.UTC(f[0], f[1], f[2], f[4], f[5], f[6], f[7]);
  out.push([...f, utc, new Date(t).setUTCMonth(month, date), new Date(t).setUTCHours(hours, minutes),
            new Date(t).setUTCFullYear(year)].join(' '));
}
process.stdout.write(out.join('\n') + '\n');
