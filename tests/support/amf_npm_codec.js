// What the AMF cross-check scripts share: the independent codec's module of
// one flavour ('AMF0' or 'AMF3'), found through NODE_PATH (the process exits
// 2 when it cannot be loaded), and the hex forms their descriptions use.
function loadCodec(flavour) {
  try {
    require('reflect-metadata');
    return require('@astronautlabs/amf')[flavour];
  } catch (e) {
    process.stderr.write('codec not installed: ' + e.message + '\n');
    process.exit(2);
  }
}

// A string's UTF-8 bytes, and a double's big-endian bytes, in hex.
const hex = (s) => Buffer.from(s, 'utf8').toString('hex');
const bits = (d) => { const b = Buffer.alloc(8); b.writeDoubleBE(d); return b.toString('hex'); };

module.exports = { loadCodec, hex, bits };
