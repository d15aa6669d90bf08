// How a function that can fail says so: a Result holds either the value it
// computed or the reason it could not, and a function that computes nothing
// on success returns a Status. Each module names its own reasons in an
// enumeration of its header (the console's reads too: an answer is read,
// refused, or the input ended), and one module, messages, words every reason
// in Italian: the handlers in main, and the older contracts that print (the
// molar mass, the quadratic solver), take their messages from it, so no tool
// that returns a reason prints it.
//
// What is not a reason: running out of memory, which the standard library
// reports by throwing std::bad_alloc (the program throws nothing itself).
// Where the program can go on without the memory it is caught once per
// module, at one documented point, and becomes a reason or nothing: the
// charts' addDataBlock, the only catch in Charts.cpp, makes it kNoMemory;
// the history's grown() makes a line, a copy or the tail go missing
// silently (its kNoMemory is the view's buffers, asked for without a
// throw); the reads in place give a line back to the stream's read, which
// meets the same want and reports it; the console's putPlainly makes
// standard output bad, as the stream's own write would. Anywhere else it is
// caught once, in main, which says so and ends the run with status 1. A system call's -1
// and errno are read where the call is made and turned into a reason there
// (the history file's open gives a Result of its descriptor, whose reason
// the append reads), and the first failed write of standard output and read
// of standard input are kept and read once, at the end of the run.
//
// Header only: the type is a template, and there is nothing to compile apart.
#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace outcome {

template <typename Value, typename Reason>
struct Result {
    // Set on success; empty on failure.
    std::optional<Value> value;
    // Why the tool failed; meaningful only while value is empty.
    Reason reason{};

    bool ok() const {
        return value.has_value();
    }
    explicit operator bool() const {
        return ok();
    }
};

// A Result with nothing to carry on success.
template <typename Reason>
using Status = Result<std::monostate, Reason>;

template <typename Reason, typename Value>
Result<Value, Reason> success(Value value) {
    return Result<Value, Reason>{std::optional<Value>(std::move(value)), Reason{}};
}

template <typename Reason>
Status<Reason> done() {
    return Status<Reason>{std::optional<std::monostate>(std::monostate{}), Reason{}};
}

template <typename Value, typename Reason>
Result<Value, Reason> failure(Reason reason) {
    return Result<Value, Reason>{std::nullopt, reason};
}

// A failed Status.
template <typename Reason>
Status<Reason> failed(Reason reason) {
    return failure<std::monostate>(reason);
}

}  // namespace outcome
