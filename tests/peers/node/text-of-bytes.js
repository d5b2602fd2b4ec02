'use strict';

// Text of exactly `size` UTF-8 bytes that cycles through characters of one, two, three and four
// bytes, so that every length form and every UTF-8 width crosses the wire.
const characters = ['a', '\u00e9', '\u20ac', '\u{1F3B5}'];

function textOfBytes(size) {
  let text = '';
  let bytes = 0;
  for (let i = 0; bytes < size; ++i) {
    const width = (i % 4) + 1;
    const fits = bytes + width <= size;
    text += fits ? characters[i % 4] : 'a';
    bytes += fits ? width : 1;
  }
  return text;
}

module.exports = { textOfBytes };
