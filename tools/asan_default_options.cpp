// The AddressSanitizer options every program of the sanitizer build starts with; the
// ASAN_OPTIONS of the environment still add to them.
//
// GCC 12's AddressSanitizer misreads the dynamic thread-local block of a library
// loaded with dlopen in some memory layouts (they depend on the checkout path), and
// its leak checker then crashes at exit. Not intercepting __tls_get_addr avoids the
// misreading; leak checking stays on.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
