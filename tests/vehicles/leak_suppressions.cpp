// D-Bus and the window system's GL set-up under SDL keep a little memory until the process
// ends; the leak checker of the sanitize build is told to ignore them (the lamp and drawing
// tests open a headless window and device).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
