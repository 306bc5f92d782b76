// The process entry: the arguments joined by blanks are the command line.
#include <string>

#include "shell/ozGame.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return game_main(line.c_str());
}
