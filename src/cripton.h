// The file cipher: a repeating-key XOR over every byte of a file, with a key
// of ASCII letters used as typed (case matters). The output is exactly as long
// as the input and has no header, so applying the cipher twice with the same
// key gives the file back.
#pragma once

#include <string>

namespace cripton {

// Writes output as input with byte n combined by XOR with key[n mod L] and
// prints "File processato correttamente." and an empty line. On failure it
// prints one Italian line starting with "Errore" instead: the input cannot be
// opened or read or is not a regular file (a device or a pipe may never end),
// the key is empty or holds anything but the letters A-Z and a-z, or the
// output cannot be written (missing directory, a directory or a block device,
// an existing file this user could not open for writing or whose owner and
// group a replacement could not keep, full disk, file-size limit). An
// existing output is then left exactly as it was and no stray file remains,
// even when SIGINT, SIGTERM or SIGHUP ends the program during the work.
// An output that is not a regular file (a terminal, /dev/null, a pipe with a
// reader) is written directly, and success means every byte was taken.
// Input and output may name the same file, in any spelling or through a
// symbolic link: it is then transformed in place; a second hard link to the
// input is refused, as replacing it would split the two names.
void encrypt_file(const std::string& input, const std::string& output, const std::string& key);

// The same transformation, for a file that encrypt_file produced; the same
// messages and failures.
void decrypt_file(const std::string& input, const std::string& output, const std::string& key);

// True when input can be opened for reading; the file is closed again at
// once, and a pipe with no writer is not waited for. False when it cannot:
// the dialogue then refuses before any cipher runs.
bool input_opens(const std::string& input);

}  // namespace cripton
