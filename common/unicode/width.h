// How many columns a character takes in a line of text: 0 for combining
// marks, format characters (zero-width space, joiners, variation
// selectors, a byte-order mark inside the text) and the conjoining vowels
// and final consonants of hangul; 2 for East Asian wide and full-width
// characters (ideographs, kana, hangul syllables, full-width forms); 1 for
// the rest.
#pragma once

namespace tv::unicode {

int DisplayWidth(char32_t code);

}  // namespace tv::unicode
