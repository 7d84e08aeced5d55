// Fontconfig, pango and cairo keep their font caches for the life of the process;
// the leak check looks at our code only.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libpango\n"
         "leak:libcairo.so\nleak:libharfbuzz.so\nleak:libfreetype.so\n";
}
