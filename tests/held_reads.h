// The console's reads in place against the stream's reads, for the unit
// tests and the fuzzer: the same reads on the same bytes, once through the
// buffer that the console reads in place and once through another of the
// same kind, which every read leaves to the stream. Each run writes down what
// the program could see (results, values, the stream's state, what was
// printed, what was left unread), so that two runs compare as strings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "inputbuffer.h"

namespace heldreads {

// Standard input's bytes handed out in pieces of a given size, as a pipe
// hands them out in reads: an answer then lies whole in the held bytes, or
// runs past their end. The first piece is held from the start, as the bytes
// after the command line are when a dialogue begins.
class PiecedInput : public inputbuffer::InputBuffer {
public:
    void reset(std::string bytes, std::size_t piece) {
        bytes_ = std::move(bytes);
        piece_ = std::max<std::size_t>(piece, 1);
        next_ = 0;
        setg(nullptr, nullptr, nullptr);
        holdNextPiece();
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (!holdNextPiece()) {
            return traits_type::eof();
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    bool holdNextPiece() {
        if (next_ >= bytes_.size()) {
            return false;
        }
        const std::size_t size = std::min(piece_, bytes_.size() - next_);
        char* const start = bytes_.data() + next_;
        setg(start, start, start + size);
        next_ += size;
        return true;
    }

    std::string bytes_;
    std::size_t piece_ = 1;
    std::size_t next_ = 0;
};

// The buffer read in place: one for the whole run and never destroyed, as
// the console keeps its address.
inline PiecedInput& heldInput() {
    static PiecedInput* const input = [] {
        auto* made = new PiecedInput;
        std::streambuf* const previous = std::cin.rdbuf();
        console::readThrough(*made);
        std::cin.rdbuf(previous);
        return made;
    }();
    return *input;
}

// The reads that a script names, one letter each.
enum Read : char {
    kWholeLineDecimal = 'D',
    kWholeLineInt = 'I',
    kLeadingDecimal = 'd',
    kLeadingInt = 'i',
    kLeadingOperand = 'o',  // a 64-bit operand that an operator may follow
    kLine = 'l',
    kLineView = 'L',  // the line's bytes seen where they are held, or copied
    kWord = 'w',
    kLastWord = 'W',
    kFinishLine = 'f',
    kRecover = 'r',
    kClear = 'c',  // the stream's error state cleared, as endCommand() does
};
constexpr std::string_view kReads = "DIdioLlwWfrc";

inline std::string stateOf(const std::istream& in) {
    return std::string(in.bad() ? "b" : "") + (in.fail() ? "f" : "") + (in.eof() ? "e" : "");
}

inline std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// What a read gave, as the notes show it: "1" when done, "0e" when input
// ended, "0r" when the answer was refused.
inline std::string outcomeOf(const console::Read& read) {
    if (read) {
        return "1";
    }
    return read.reason == console::Reason::kEnded ? "0e" : "0r";
}

inline std::string runRead(char read) {
    std::ostringstream note;
    switch (read) {
        case kWholeLineDecimal: {
            double value = 7.25;
            const console::Read ok = console::readWholeLineNumber(value);
            note << outcomeOf(ok) << decimal(value);
            break;
        }
        case kWholeLineInt: {
            int value = 7;
            const console::Read ok = console::readWholeLineNumber(value);
            note << outcomeOf(ok) << value;
            break;
        }
        case kLeadingDecimal: {
            double value = 7.25;
            const console::Read ok = console::readLeadingNumber(value);
            note << outcomeOf(ok) << decimal(value);
            break;
        }
        case kLeadingInt: {
            std::int32_t value = 7;
            const console::Read ok = console::readLeadingNumber(value);
            note << outcomeOf(ok) << value;
            break;
        }
        case kLeadingOperand: {
            std::int64_t value = 7;
            const console::Read ok = console::readLeadingNumber(value, "+-*/");
            note << outcomeOf(ok) << value;
            break;
        }
        case kLineView: {
            std::string storage;
            std::string_view line = "before";
            const console::Read ok = console::readLineView(line, storage);
            note << outcomeOf(ok) << '[' << line << ']';
            break;
        }
        case kLine:
        case kWord:
        case kLastWord: {
            std::string text = "before";
            const console::Read ok = read == kLine   ? console::readLine(text)
                                     : read == kWord ? console::readWord(text)
                                                     : console::readLastWord(text);
            note << outcomeOf(ok) << '[' << text << ']';
            break;
        }
        case kFinishLine: note << outcomeOf(console::finishAnswerLine()); break;
        case kRecover: console::recoverInput(); break;
        default: std::cin.clear(); break;
    }
    return note.str();
}

// What reads (a function that reads from std::cin and notes what it saw)
// note with buffer as standard input, untied as the program's is, followed
// by what they left unread and what they printed; the standard streams are
// given back afterwards.
template <typename Reads>
std::string seenThrough(std::streambuf& buffer, Reads reads) {
    std::ostringstream printed;
    std::streambuf* const oldIn = std::cin.rdbuf(&buffer);
    std::streambuf* const oldOut = std::cout.rdbuf(printed.rdbuf());
    std::ostream* const oldTie = std::cin.tie(nullptr);
    std::string seen = reads();
    std::cin.clear();
    seen += "unread[";
    seen.append(std::istreambuf_iterator<char>(std::cin), {});
    seen += "] printed[" + printed.str() + "]";
    std::cin.tie(oldTie);
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cin.clear();
    return seen;
}

// Runs the reads of script on input served in pieces of piece bytes, through
// the buffer read in place or through another one, and returns what the
// program could see of each read and what was left unread.
inline std::string runScript(std::string_view script, const std::string& input, std::size_t piece,
                             bool inPlace) {
    PiecedInput other;
    PiecedInput& buffer = inPlace ? heldInput() : other;
    buffer.reset(input, piece);
    return seenThrough(buffer, [script] {
        std::string seen;
        for (const char read : script) {
            seen += read;
            seen += runRead(read);
            seen += ' ' + stateOf(std::cin) + '|';
        }
        return seen;
    });
}

}  // namespace heldreads
