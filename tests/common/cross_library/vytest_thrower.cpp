// Throws the exception types that cross library boundaries; loaded by the cross-library test.
#include "common/counted.h"
#include "common/script_exception.h"
#include "common/visibility.h"

// As the libraries throw their own errors: a pointer to the implementation class.
VY_EXPORT void vytest_throw_exception_object(const char* text) { throw new IScriptExceptionImpl(text); }

// As the shared helper throws them: a pointer to the interface.
VY_EXPORT void vytest_throw_error(const char* text) { ThrowError(text); }

VY_EXPORT void vytest_throw_out_of_memory() { throw xexception(101); }
