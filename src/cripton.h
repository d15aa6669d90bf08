// The file cipher: a repeating-key XOR over every byte of a file, with a key
// of ASCII letters. Applying it twice with the same key gives the file back.
#pragma once

#include <string>

namespace cripton {

// Writes output as input with byte n combined by XOR with key[n mod L], and
// reports on standard output: the success message, or an Italian error
// message (missing input, a key that is not all letters, an output that
// cannot be written). On any error an existing output file is left as it was.
void encrypt_file(const std::string& input, const std::string& output, const std::string& key);

// The same transformation, for a file that encrypt_file produced.
void decrypt_file(const std::string& input, const std::string& output, const std::string& key);

}  // namespace cripton
