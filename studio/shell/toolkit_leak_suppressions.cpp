// Linked into the sanitizer build's programs that run the toolkit (the studio and its window
// tests), never into a library. The toolkit keeps caches (fonts, the session bus, type tables)
// for the life of the process; the leak check looks at our code only.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libcairo.so\n"
         "leak:libharfbuzz.so\nleak:libatk\nleak:libX11.so\nleak:libwx_\n";
}
