// Pie and bar charts drawn as text on standard output.
#include "Charts.h"

#include <cstdint>
#include <iostream>

#include "console.h"

namespace {

const char kRule[] = "------------------------------------";

// A bar may be as long as the largest int: written in pieces, it never needs
// a string of its own length.
void printAsterisks(int count) {
    static const std::string kPiece(4096, '*');
    while (count > 0) {
        const int now =
            count < static_cast<int>(kPiece.size()) ? count : static_cast<int>(kPiece.size());
        std::cout.write(kPiece.data(), now);
        count -= now;
    }
}

}  // namespace

namespace Charts {

void drawPieChart(std::string title, std::vector<std::string> labels, std::vector<int> values) {
    std::cout << "Grafico a torta: " << title;
    console::lineEnd();
    std::cout << kRule;
    console::lineEnd();
    // 64 bits hold the sum of any number of ints a vector can hold without
    // overflow, so the shares stay right beyond the largest int.
    std::int64_t total = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        total += values[i];
    }
    if (total == 0 && !labels.empty()) {
        std::cout << "Errore: il totale dei dati \xE8 0, le percentuali non si possono calcolare";
        console::lineEnd();
        return;
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double share = static_cast<double>(values[i]) / static_cast<double>(total) * 100.0;
        std::cout << labels[i] << ": " << share << "%";
        console::lineEnd();
    }
}

void drawBarChart(std::string title, std::string xTitle, std::string yTitle,
                  std::vector<std::string> labels, std::vector<int> values) {
    std::cout << "Grafico a barre: " << title;
    console::lineEnd();
    std::cout << "Asse X: " << xTitle;
    console::lineEnd();
    std::cout << "Asse Y: " << yTitle;
    console::lineEnd();
    std::cout << kRule;
    console::lineEnd();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::cout << labels[i] << ": ";
        printAsterisks(values[i]);
        console::lineEnd();
    }
}

}  // namespace Charts
