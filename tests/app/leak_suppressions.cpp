// Fontconfig keeps a little memory from parsing its configuration until the process ends;
// the leak checker of the sanitize build is told to ignore it (fonts are drawn here too).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
