// The file cipher: a repeating-key XOR over every byte of a file, with a key
// of ASCII letters used as typed (case matters). The output is exactly as long
// as the input and has no header, so applying the cipher twice with the same
// key gives the file back. The cipher computes and never prints: each call
// returns done or the reason it failed, which messages.h words.
#pragma once

#include <string>

#include "outcome.h"

namespace cripton {

// Why the cipher gave no output. Whatever the reason, an existing output is
// left exactly as it was and no stray file remains.
// [decision: cipher-reasons]
enum class Reason {
    kMissingInput,         // the input cannot be opened for reading
    kUnreadableInput,      // not a regular file (a device or a pipe may never
                           // end), a read error, or the input changed while
                           // it was read (its size or modification time, or
                           // fewer or more bytes than its size said)
    kBadKey,               // empty, or anything but the letters A-Z and a-z
    kUnwritableOutput,     // see encrypt
    kOutputIsTheInput,     // a second hard link to the input
    kOutputHasOtherNames,  // an existing output with another hard link
    kCancelled,            // SIGINT, where the caller asked that it cancel
};

using Status = outcome::Status<Reason>;

// What SIGINT does during the work. Either way the temporary file goes
// first; the other signals whose default action ends the program always
// end it, by that action.
// [decision: cipher-signal-cleanup]
enum class Interrupt {
    kEndsTheProgram,  // as by default: for a program whose input is no terminal
    kCancels,         // the work stops and the call returns kCancelled
};

// An input file opened for the cipher, closed when the guard goes.
class Input {
public:
    explicit Input(int descriptor) : fd_(descriptor) {}
    ~Input();
    Input(Input&& other) noexcept : fd_(other.fd_) {
        other.fd_ = -1;
    }
    Input& operator=(Input&&) = delete;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    int fd() const {
        return fd_;
    }

private:
    int fd_;
};

// Opens input for reading without waiting (a pipe with no writer does not
// block the open); kMissingInput when it cannot be opened.
outcome::Result<Input, Reason> open_input(const std::string& input);

// Writes output as the input with byte n combined by XOR with key[n mod L],
// reading the input from its start. Fails with kUnreadableInput, kBadKey,
// kUnwritableOutput, kOutputIsTheInput, kOutputHasOtherNames or, with
// kCancels only, kCancelled. kUnwritableOutput when the output cannot be
// written soundly: a missing directory, a directory or a block device, a
// symbolic link the kernel would not follow or an existing file it would not
// open for writing (its protections of sticky folders such as /tmp), an
// existing file this user could not open for writing or whose owner, group,
// ACL or other extended attributes a replacement could not keep, a full disk
// or a file-size limit.
// An existing output is replaced only once every byte has been read and
// written, with its mode (less the set-ID bits), owner, group, ACL and
// extended attributes (less file capabilities and the signatures of the old
// content); a new output gets what a new file of its folder gets (the
// folder's default ACL, or the mode under the umask).
// An output that is not a regular file (a terminal, /dev/null, a pipe with a
// reader) is written directly, and done means every byte was taken.
// Input and output may name the same file, in any spelling or through a
// symbolic link: it is then transformed in place; an output with a second
// hard link is refused, as replacing it would split the names.
// [decision: cipher-permissions] [decision: cipher-special-output]
// [decision: cipher-same-file] [decision: cipher-hard-link]
Status encrypt(const Input& input, const std::string& output, const std::string& key,
               Interrupt interrupt);

// The same transformation, for a file that encrypt produced; the same
// reasons.
Status decrypt(const Input& input, const std::string& output, const std::string& key,
               Interrupt interrupt);

// By name: open_input, then encrypt or decrypt, SIGINT ending the program.
Status encrypt_file(const std::string& input, const std::string& output, const std::string& key);
Status decrypt_file(const std::string& input, const std::string& output, const std::string& key);

}  // namespace cripton
