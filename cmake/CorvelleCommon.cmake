# One interface target that every library, program, test and benchmark links: the language standard,
# the warnings and the defines the whole project shares.
add_library(corvelle_common INTERFACE)
add_library(Corvelle::common ALIAS corvelle_common)

target_compile_features(corvelle_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(corvelle_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough -Wformat=2 -Wold-style-cast -Wcast-qual -Wconversion
    # clang's -Wconversion also warns of every mix of signed and unsigned, which g++'s does not.
    $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
# g++ 12 warns of overlapping copies inside libstdc++'s own string concatenation when it inlines it at -O3
# ("literal" + std::string): a known false positive of that release, and the only -Wrestrict it gives here.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(corvelle_common INTERFACE -Wno-restrict)
endif()
if(CORVELLE_WERROR)
    target_compile_options(corvelle_common INTERFACE -Werror)
endif()
target_compile_definitions(corvelle_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_UP_TO=0x060400
    $<$<CONFIG:Debug>:CORVELLE_DEBUG>)
target_include_directories(corvelle_common INTERFACE ${CMAKE_SOURCE_DIR})

if(CORVELLE_SANITIZE)
    target_compile_options(corvelle_common INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(corvelle_common INTERFACE -fsanitize=address,undefined)
endif()

# corvelle_library(NAME folder SOURCES ... [QT] LIBS ...): one static library per folder.
function(corvelle_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC corvelle_common ${ARG_LIBS})
    # Position-independent, so that the preview module (a shared library) can hold the ones it needs; and
    # compiled as the program's own code, whose functions no other library replaces, so that position
    # independence costs no inlining (calls between a library's functions stay direct).
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
endfunction()

# corvelle_qt_library(NAME SOURCES ... LIBS ...): a folder's library that uses Qt (moc runs on it).
function(corvelle_qt_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    corvelle_library(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()
