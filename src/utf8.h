// The rules of UTF-8 that the screen form of the output and the line editor
// share: which bytes start a character and which may go on one. Overlong
// forms, surrogates and code points beyond U+10FFFF are no characters.
#pragma once

namespace utf8 {

// The length of the sequence that lead starts: 1 for ASCII, 0 for a byte
// that starts none (a continuation byte, an overlong lead, beyond U+10FFFF).
int sequenceLength(unsigned char lead);

// Whether byte may stand at position index (1 or more) of a sequence begun by
// lead.
bool continues(unsigned char lead, int index, unsigned char byte);

}  // namespace utf8
