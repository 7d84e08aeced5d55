// Default AddressSanitizer options of the sanitizer build's programs (never linked into
// the shared libraries). GCC 12's ASan misreads the dynamic thread-local block of a
// dlopen'ed library in some memory layouts, and its leak checker then crashes; not
// intercepting __tls_get_addr avoids that while leak checking stays on.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
