/*
 * Opens a shared library with dlopen and looks up its functions with dlsym, ending the program
 * when either fails, so callers need no null checks.
 */
#include "platform/SystemLibrary.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace corvelle {
namespace {

constexpr int EXIT_LIBRARY_MISSING = 127;

[[noreturn]] void missing(const char* soname, const char* what) {
    std::fprintf(stderr, "cannot use %s: %s\n", soname, what);
    // Ends at once, without running exit handlers or static destructors.
    std::_Exit(EXIT_LIBRARY_MISSING);
}

}  // namespace

SystemLibrary::SystemLibrary(const char* soname)
    : m_soname(soname), m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) {
        missing(m_soname, ::dlerror());
    }
}

void* SystemLibrary::symbol(const char* name) const {
    void* address = ::dlsym(m_handle, name);
    if (address == nullptr) {
        missing(m_soname, ::dlerror());
    }
    return address;
}

}  // namespace corvelle
