// A model of a terminal's screen for the editor's tests: it applies the bytes
// the editor writes to a grid of rows and says what the screen then shows.
// It knows the sequences the editor uses (lineedit.h) and nothing more:
//   printable characters (one column each), a line end (as CR LF: the
//   terminal's output processing stays on in raw mode), CR, BEL (counted),
//   ESC [ K, ESC [ J, ESC [ n A, ESC [ n C, ESC [ H, ESC [ 2 J.
// Any other byte or sequence is kept in unknown(), so that a test sees it.
// A character written in the last column leaves the cursor there until the
// next one, which goes to the start of a new row (the row is then wrapped);
// a change of width reflows wrapped rows, as the terminals that reflow do.
// The screen has no bottom: rows are added below as the cursor needs them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace screenmodel {

class Screen {
public:
    explicit Screen(std::size_t columns);

    // Applies bytes written to the terminal.
    void show(std::string_view bytes);

    // The window's width changes.
    void resize(std::size_t columns);

    // Each row's text, blanks at its end left out; rows after the last one
    // that holds text or the cursor are left out.
    std::vector<std::string> rows() const;

    std::size_t cursorRow() const {
        return row_;
    }
    std::size_t cursorColumn() const {
        return column_;
    }

    // The sequences and control bytes the model does not know.
    const std::vector<std::string>& unknown() const {
        return unknown_;
    }

    // How many times a character went past the right edge to a new row, and
    // how many cursor moves asked to go beyond the edge.
    std::size_t wraps() const {
        return wraps_;
    }
    std::size_t movesPastTheEdge() const {
        return movesPastTheEdge_;
    }

    // How many times the bell rang (BEL).
    std::size_t bells() const {
        return bells_;
    }

private:
    struct Row {
        std::vector<std::string> cells;  // one character each, "" for a blank
        bool wrapped = false;            // its text goes on in the next row
    };

    Row& rowAt(std::size_t index);
    void put(std::string character);
    void newLine();
    void control(std::string_view sequence);

    std::size_t columns_;
    std::vector<Row> rows_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    bool pendingWrap_ = false;
    std::string partial_;  // a sequence or character cut between two writes
    std::vector<std::string> unknown_;
    std::size_t wraps_ = 0;
    std::size_t movesPastTheEdge_ = 0;
    std::size_t bells_ = 0;
};

}  // namespace screenmodel
