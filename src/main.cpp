// Kestrune: the program's entry.
#include "main_module.h"

int main() { return win_main(); }
