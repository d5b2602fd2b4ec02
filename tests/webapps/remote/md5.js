'use strict';

// MD5 (RFC 1321) of a text's UTF-8 bytes, as 32 lower-case hexadecimal digits. Used by the page
// for the login digest; loads in a page (the global md5Hex) and in Node (module.exports).
(function (root) {
  // The per-round shifts and the sine table.
  const shifts = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21];
  const sines = new Uint32Array(64);
  for (let i = 0; i < 64; ++i)
    sines[i] = Math.floor(Math.abs(Math.sin(i + 1)) * 4294967296) >>> 0;

  function digestBytes(bytes) {
    const bitLength = bytes.length * 8;
    // The message, a 0x80 byte, zeros up to 56 mod 64, then the bit length (64 bits, little-endian).
    const padded = new Uint8Array((((bytes.length + 8) >> 6) + 1) * 64);
    padded.set(bytes);
    padded[bytes.length] = 0x80;
    const view = new DataView(padded.buffer);
    view.setUint32(padded.length - 8, bitLength >>> 0, true);
    view.setUint32(padded.length - 4, Math.floor(bitLength / 4294967296), true);

    let a0 = 0x67452301;
    let b0 = 0xefcdab89;
    let c0 = 0x98badcfe;
    let d0 = 0x10325476;
    const words = new Uint32Array(16);
    for (let block = 0; block < padded.length; block += 64) {
      for (let i = 0; i < 16; ++i)
        words[i] = view.getUint32(block + i * 4, true);
      let a = a0;
      let b = b0;
      let c = c0;
      let d = d0;
      for (let i = 0; i < 64; ++i) {
        let f;
        let g;
        const round = i >> 4;
        if (round === 0) {
          f = (b & c) | (~b & d);
          g = i;
        } else if (round === 1) {
          f = (d & b) | (~d & c);
          g = (5 * i + 1) & 15;
        } else if (round === 2) {
          f = b ^ c ^ d;
          g = (3 * i + 5) & 15;
        } else {
          f = c ^ (b | ~d);
          g = (7 * i) & 15;
        }
        const sum = (a + f + sines[i] + words[g]) >>> 0;
        const shift = shifts[round * 4 + (i & 3)];
        a = d;
        d = c;
        c = b;
        b = (b + ((sum << shift) | (sum >>> (32 - shift)))) >>> 0;
      }
      a0 = (a0 + a) >>> 0;
      b0 = (b0 + b) >>> 0;
      c0 = (c0 + c) >>> 0;
      d0 = (d0 + d) >>> 0;
    }
    let hex = '';
    for (const word of [a0, b0, c0, d0])
      for (let i = 0; i < 4; ++i)
        hex += ((word >>> (i * 8)) & 0xff).toString(16).padStart(2, '0');
    return hex;
  }

  function md5Hex(text) {
    return digestBytes(new TextEncoder().encode(text));
  }

  if (typeof module !== 'undefined' && module.exports)
    module.exports = { md5Hex };
  else
    root.md5Hex = md5Hex;
})(this);
