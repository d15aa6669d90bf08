// The screen model: bytes in, rows of cells out.
#include "screen_model.h"

#include <algorithm>

namespace screenmodel {

namespace {

// The length of the UTF-8 sequence that lead starts; 1 for any other byte,
// which the model shows as one character.
std::size_t characterLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        return 3;
    }
    // C0 and C1 could only begin overlong forms, so they fall through to 1, as continuation bytes
    // and F5 upwards do.
    if (lead >= 0xC2 && lead < 0xE0) {
        return 2;
    }
    return 1;
}

// The end of the escape sequence that starts bytes (ESC first): the index
// after its final byte, or npos when the bytes end before it does.
std::size_t sequenceEnd(std::string_view bytes) {
    // A lone ESC may still become a longer sequence, so the caller has to wait for the next byte.
    if (bytes.size() < 2) {
        return std::string_view::npos;
    }
    if (bytes[1] != '[') {
        return 2;
    }
    // The search starts after '[', because '[' (0x5B) is itself in the range of final bytes and
    // would end every sequence at once.
    for (std::size_t at = 2; at < bytes.size(); ++at) {
        if (bytes[at] >= 0x40 && bytes[at] <= 0x7E) {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

// At least one column, so that columns_ - 1 cannot wrap below zero and resize never divides by
// zero.
Screen::Screen(std::size_t columns) : columns_(std::max<std::size_t>(columns, 1)) {}

// Adds blank rows as needed. The reference holds only until rows_ next changes size.
Screen::Row& Screen::rowAt(std::size_t index) {
    if (rows_.size() <= index) {
        rows_.resize(index + 1);
    }
    return rows_[index];
}

void Screen::show(std::string_view bytes) {
    std::string all = partial_ + std::string(bytes);
    partial_.clear();
    std::size_t at = 0;
    while (at < all.size()) {
        const auto byte = static_cast<unsigned char>(all[at]);
        if (byte == 0x1b) {
            const std::size_t end = sequenceEnd(std::string_view(all).substr(at));
            if (end == std::string_view::npos) {
                // Held from its ESC on and parsed again with the next bytes: "ESC [" followed by
                // "2J" in another call acts as one ESC [ 2 J.
                partial_ = all.substr(at);
                return;
            }
            control(std::string_view(all).substr(at, end));
            at += end;
        } else if (byte == '\r') {
            column_ = 0;
            pendingWrap_ = false;
            ++at;
        } else if (byte == '\n') {
            newLine();
            ++at;
        } else if (byte == 0x07) {
            ++bells_;
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            unknown_.push_back(std::string(1, static_cast<char>(byte)));
            ++at;
        } else {
            const std::size_t length = characterLength(byte);
            if (at + length > all.size()) {
                partial_ = all.substr(at);
                return;
            }
            put(all.substr(at, length));
            at += length;
        }
    }
}

// Wrapping is put off until a further character comes. At width 3, "abc" leaves the cursor in
// column 2 with pendingWrap_ set; "d" then marks row 0 as wrapped and lands in row 1, column 0.
void Screen::put(std::string character) {
    if (pendingWrap_) {
        rowAt(row_).wrapped = true;
        ++wraps_;
        ++row_;
        column_ = 0;
        pendingWrap_ = false;
    }
    Row& row = rowAt(row_);
    if (row.cells.size() <= column_) {
        row.cells.resize(column_ + 1);
    }
    row.cells[column_] = std::move(character);
    if (column_ + 1 == columns_) {
        pendingWrap_ = true;
    } else {
        ++column_;
    }
}

// The row left behind is not marked wrapped, so resize keeps the two lines apart. Text already in
// the row below stays.
void Screen::newLine() {
    ++row_;
    rowAt(row_);
    column_ = 0;
    pendingWrap_ = false;
}

void Screen::control(std::string_view sequence) {
    // The digits between "ESC [" and the final byte: for ESC [ 12 C the size is 5, so two
    // characters are taken from index 2.
    const std::string_view parameter =
        sequence.size() > 2 ? sequence.substr(2, sequence.size() - 3) : std::string_view();
    const char final = sequence.back();
    const bool known = sequence.size() > 2 && sequence[1] == '[' &&
                       parameter.find_first_not_of("0123456789") == std::string_view::npos;
    const std::size_t count = parameter.empty() ? 1 : std::stoul(std::string(parameter));
    if (!known) {
        unknown_.emplace_back(sequence);
    } else if (final == 'K' && parameter.empty()) {
        Row& row = rowAt(row_);
        if (row.cells.size() > column_) {
            row.cells.resize(column_);
        }
        // The text now ends in this row, so resize must not join it to the next one.
        row.wrapped = false;
        pendingWrap_ = false;
    } else if (final == 'J' && parameter.empty()) {
        Row& row = rowAt(row_);
        if (row.cells.size() > column_) {
            row.cells.resize(column_);
        }
        row.wrapped = false;
        rows_.resize(row_ + 1);
        pendingWrap_ = false;
    } else if (final == 'J' && parameter == "2") {
        rows_.clear();
        // The cursor does not move, so blank rows are made again down to it.
        rowAt(row_);
    } else if (final == 'A') {
        // Stops at the top row; row_ is unsigned and would otherwise wrap round. The column is
        // kept.
        row_ -= std::min(row_, count);
        pendingWrap_ = false;
    } else if (final == 'C') {
        // At width 10, a move of 5 from column 7 asks for column 12: it is counted, and the cursor
        // stops at 9.
        if (column_ + count > columns_ - 1) {
            ++movesPastTheEdge_;
        }
        column_ = std::min(column_ + count, columns_ - 1);
        pendingWrap_ = false;
    } else if (final == 'H' && parameter.empty()) {
        row_ = 0;
        column_ = 0;
        pendingWrap_ = false;
        rowAt(0);
    } else {
        unknown_.emplace_back(sequence);
    }
}

void Screen::resize(std::size_t columns) {
    columns = std::max<std::size_t>(columns, 1);
    // The rows as lines of text, each with the cursor's place in it if it is
    // there, then cut again at the new width.
    std::vector<Row> reflowed;
    std::size_t newRow = 0;
    std::size_t newColumn = 0;
    for (std::size_t first = 0; first < rows_.size();) {
        std::vector<std::string> cells;
        std::size_t cursorAt = std::string::npos;
        std::size_t last = first;
        for (;; ++last) {
            if (last == row_) {
                // The cursor's offset in the joined line. A pending wrap counts as one cell
                // further, where the next character would go.
                cursorAt = cells.size() + column_ + (pendingWrap_ ? 1 : 0);
            }
            const Row& row = rows_[last];
            std::vector<std::string> piece = row.cells;
            // Filled to the old width, so that the next row's cells keep their offset in the line.
            if (row.wrapped) {
                piece.resize(columns_);
            }
            cells.insert(cells.end(), piece.begin(), piece.end());
            if (!row.wrapped || last + 1 == rows_.size()) {
                break;
            }
        }
        const std::size_t start = reflowed.size();
        // The cursor's own cell needs a row even beyond the text. "abcd" at width 3 has its cursor
        // at offset 4, so 5 cells are used; at width 2 that makes 3 rows, with the cursor at the
        // start of the last, empty one. An empty line still gets one row.
        const std::size_t used =
            std::max<std::size_t>(cursorAt == std::string::npos ? 0 : cursorAt + 1, cells.size());
        const std::size_t count = std::max<std::size_t>(1, (used + columns - 1) / columns);
        for (std::size_t piece = 0; piece < count; ++piece) {
            Row row;
            const std::size_t from = std::min(cells.size(), piece * columns);
            const std::size_t to = std::min(cells.size(), from + columns);
            row.cells.assign(cells.begin() + static_cast<std::ptrdiff_t>(from),
                             cells.begin() + static_cast<std::ptrdiff_t>(to));
            row.wrapped = piece + 1 < count;
            reflowed.push_back(std::move(row));
        }
        if (cursorAt != std::string::npos) {
            newRow = start + cursorAt / columns;
            newColumn = cursorAt % columns;
        }
        first = last + 1;
    }
    // Replaced only now, because the loop reads the old rows, width and cursor.
    rows_ = std::move(reflowed);
    columns_ = columns;
    row_ = newRow;
    column_ = newColumn;
    pendingWrap_ = false;
    rowAt(row_);
}

std::vector<std::string> Screen::rows() const {
    std::vector<std::string> shown;
    for (const Row& row : rows_) {
        std::string text;
        for (const std::string& cell : row.cells) {
            text += cell.empty() ? " " : cell;
        }
        // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole text
        // goes.
        text.erase(text.find_last_not_of(' ') + 1);
        shown.push_back(std::move(text));
    }
    while (shown.size() > row_ + 1 && shown.back().empty()) {
        shown.pop_back();
    }
    return shown;
}

}  // namespace screenmodel
