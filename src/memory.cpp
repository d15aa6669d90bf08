// Command history in memory and in the history file.
#include "memory.h"

#include <fstream>
#include <iostream>

#include "console.h"

namespace memoryh {

std::string history_file = "function_history.txt";
std::vector<std::string> function_history;

void insert_function(const std::string& line) {
    function_history.push_back(line);
    // Binary mode: the entry is written byte for byte, carriage returns kept.
    std::ofstream file(history_file, std::ios::app | std::ios::binary);
    if (file) {
        file << line << '\n' << std::flush;
    }
}

void load_history() {
    std::ifstream file(history_file, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        function_history.push_back(line);
    }
}

void print_history() {
    console::lineEnd();
    std::cout << "Cronologia delle funzioni: ";
    console::lineEnd(2);
    for (const std::string& entry : function_history) {
        std::cout << entry;
        console::lineEnd();
    }
}

void clear_history() {
    function_history.clear();
    std::ofstream file(history_file, std::ios::trunc | std::ios::binary);
}

}  // namespace memoryh
