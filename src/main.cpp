// Kestrune: the program's entry.
#include "app/main_module.h"

int main() { return win_main(); }
