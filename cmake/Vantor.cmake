# Shared build rules: one static library per module, linked whole-archive so that
# static registrations survive the linker; one GoogleTest program per module.

set(VT_COMMON_FLAGS -ffp-contract=off -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Objects get base fields written before their constructor runs.
  list(APPEND VT_COMMON_FLAGS -fno-lifetime-dse)
endif()

# vt_add_module(<Name> [DIR <dir>] [FLAT] [EXCLUDE <regex>] [MODULES <engine modules...>]
#               [DEPS <libs...>] [PRIVATE_DEPS <libs...>])
# Sources: every .cpp under <dir>/Private; public headers: <dir>/Public and <dir>/Classes.
# A FLAT module (the game module) keeps sources and headers together in folders by concept:
# every .cpp under <dir> except <dir>/Tests, headers included from <dir>.
# MODULES are other engine modules, linked whole wherever this one is linked.
function(vt_add_module NAME)
  cmake_parse_arguments(ARG "FLAT" "DIR;EXCLUDE" "MODULES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(ARG_FLAT)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    list(FILTER _srcs EXCLUDE REGEX "^${ARG_DIR}/Tests/")
  else()
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${ARG_DIR}/Private/*.cpp)
  endif()
  if(ARG_EXCLUDE)
    list(FILTER _srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${NAME} STATIC ${_srcs})
  target_compile_options(${NAME} PRIVATE ${VT_COMMON_FLAGS})
  if(ARG_FLAT)
    target_include_directories(${NAME} PUBLIC ${ARG_DIR})
  endif()
  foreach(_inc Public Classes)
    if(EXISTS ${ARG_DIR}/${_inc})
      target_include_directories(${NAME} PUBLIC ${ARG_DIR}/${_inc})
    endif()
  endforeach()
  target_include_directories(${NAME} PRIVATE ${ARG_DIR}/Private)
  foreach(_m ${ARG_MODULES})
    target_link_libraries(${NAME} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_m}>")
  endforeach()
  if(ARG_DEPS)
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${NAME} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# Links modules into an executable whole, so their static initialisers are kept. List a
# module before the modules it depends on (Launch SandboxFile Core): a dependency named
# first would be linked whole twice.
function(vt_link_modules TARGET)
  foreach(_m ${ARGN})
    target_link_libraries(${TARGET} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_m}>")
  endforeach()
endfunction()

# Links ICU, the C++ and compiler support libraries, libdw with libelf and the compression
# libraries into an executable instead of loading them as shared libraries (the program stays
# position-independent): fewer libraries for the loader to map, relocate and bind before main.
# libunwind stays shared: its archive is not position-independent. The sanitizer builds keep
# the shared C++ library.
function(vt_link_runtime_in TARGET)
  set_target_properties(${TARGET} PROPERTIES VT_LINK_RUNTIME_IN ON)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(${TARGET} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# vt_runtime_libs(<out var> ARCHIVES <archive names...> SHARED <link items...>)
# Sets <out var> to link items that name the archives in a program marked by
# vt_link_runtime_in and the SHARED items anywhere else; the SHARED items everywhere when an
# archive is missing.
function(vt_runtime_libs OUT)
  cmake_parse_arguments(ARG "" "" "ARCHIVES;SHARED" ${ARGN})
  set(_in "$<BOOL:$<TARGET_PROPERTY:VT_LINK_RUNTIME_IN>>")
  set(_archives)
  foreach(_a ${ARG_ARCHIVES})
    string(MAKE_C_IDENTIFIER "VT_ARCHIVE_${_a}" _var)
    find_library(${_var} NAMES ${_a})
    if(NOT ${_var})
      set(${OUT} ${ARG_SHARED} PARENT_SCOPE)
      return()
    endif()
    list(APPEND _archives "$<${_in}:${${_var}}>")
  endforeach()
  set(_shared)
  foreach(_s ${ARG_SHARED})
    list(APPEND _shared "$<$<NOT:${_in}>:${_s}>")
  endforeach()
  set(${OUT} ${_archives} ${_shared} PARENT_SCOPE)
endfunction()

# vt_add_module_tests(<Module> [DIR <dir>] [NAME <program>] [EXCLUDE <regex>]
#                     [MODULES <extra modules linked whole>] [LIBS <libs>])
# Builds <Module>Tests (or <program>) from <dir>/Tests/*.cpp (less the paths EXCLUDE matches,
# e.g. a test program of its own in a subfolder) and registers it as one CTest test.
function(vt_add_module_tests MODULE)
  cmake_parse_arguments(ARG "" "DIR;NAME;EXCLUDE" "MODULES;LIBS" ${ARGN})
  if(NOT VT_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${ARG_DIR}/Tests/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER _srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT _srcs)
    return()
  endif()
  set(_t ${MODULE}Tests)
  if(ARG_NAME)
    set(_t ${ARG_NAME})
  endif()
  add_executable(${_t} ${_srcs})
  target_compile_options(${_t} PRIVATE ${VT_COMMON_FLAGS})
  target_include_directories(${_t} PRIVATE ${ARG_DIR}/Private ${ARG_DIR}/Tests)
  vt_link_modules(${_t} ${MODULE} ${ARG_MODULES})
  target_link_libraries(${_t} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  # Tests keep user folders and temporary trees under this root, never in the home directory.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/TestUserRoot)
  # Every program runs its tests three times in a shuffled order, so that no test depends on
  # the order of the others or on running once.
  add_test(NAME ${_t} COMMAND ${_t} --gtest_brief=1 --gtest_shuffle --gtest_repeat=3)
  # Under the sanitizers every death test re-runs a much slower program: allow for it.
  set(_timeout 300)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(_timeout 1800)
  endif()
  set_tests_properties(${_t} PROPERTIES ENVIRONMENT "TZ=UTC;VT_USER_ROOT=${CMAKE_BINARY_DIR}/TestUserRoot" TIMEOUT ${_timeout})
endfunction()
