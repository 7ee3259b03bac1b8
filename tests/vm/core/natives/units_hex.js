// How UTF-16 text and doubles cross from the differential tests (see UnitsHex.h).
const view = new DataView(new ArrayBuffer(8));
exports.text = (hex) => {
  if (hex === '-') return '';
  let out = '';
  for (let i = 0; i < hex.length; i += 4) out += String.fromCharCode(parseInt(hex.substr(i, 4), 16));
  return out;
};
exports.hex = (s) => {
  if (s.length === 0) return '-';
  let out = '';
  for (let i = 0; i < s.length; ++i) out += s.charCodeAt(i).toString(16).padStart(4, '0');
  return out;
};
exports.number = (bits) => {
  view.setBigUint64(0, BigInt('0x' + bits));
  return view.getFloat64(0);
};
