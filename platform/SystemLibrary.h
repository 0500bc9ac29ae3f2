#pragma once

namespace corvelle {

// A library of the system opened when it is first needed rather than with the program, so that what the
// window does not need to show does not delay it (see platform/Curl.h). It is never closed.
class SystemLibrary {
public:
    // Opens the library by its soname. A system without it cannot do what the library is for: the program
    // then ends as the system's loader ends a program whose library is missing, saying so on standard error,
    // with status 127. The same holds for a function the library lacks.
    explicit SystemLibrary(const char* soname);

    template <typename Function>
    void find(const char* name, Function* function) const {
        *function = reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    const char* m_soname;
    void* m_handle;
};

}  // namespace corvelle
