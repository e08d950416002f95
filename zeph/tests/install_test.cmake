# libzeph used the way a C programmer uses an installed library:
#
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<project> -DWORK=<scratch>
#         -DLIBDIR=<lib folder under the prefix> -DINCLUDEDIR=<header folder>
#         -DCC=<C compiler> -DPKG_CONFIG=<pkg-config> -DMODEL=<sample model>
#         [-DEXTRA_FLAGS=<flags>] -P install_test.cmake
#
# Installs the build into a scratch prefix, compiles examples/predict.c in
# another folder with the flags that pkg-config gives for that prefix, and
# runs it there on the sample model: it must load the installed library and
# print candidates. Then the same program is compiled against the build tree
# without installing, with the run path the README gives, and run from
# another folder. EXTRA_FLAGS are the build's own sanitizer flags, which a
# program loading a sanitized library needs too.
cmake_minimum_required(VERSION 3.25)
set(prefix ${WORK}/prefix)
set(elsewhere ${WORK}/elsewhere)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${elsewhere})
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${elsewhere} TIMEOUT 120
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}): ${ARGN}\n--- stdout:\n${out}--- stderr:\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# What a user runs, from its own folder; the prefix relative to it, which
# zeph.pc must still name absolute.
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ../prefix)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
message(STATUS "installed under ${prefix}: ${installed}")
foreach(expected ${LIBDIR}/libzeph.so ${LIBDIR}/libzeph.so.1 ${INCLUDEDIR}/zeph.h
                 ${LIBDIR}/pkgconfig/zeph.pc)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "the install holds no ${expected}: ${installed}")
  endif()
endforeach()

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs zeph)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
if(NOT "-I${prefix}/${INCLUDEDIR}" IN_LIST flags OR NOT "-L${prefix}/${LIBDIR}" IN_LIST flags)
  message(FATAL_ERROR "pkg-config does not name the prefix: ${flags}")
endif()
run("pkg-config libdir" ${PKG_CONFIG} --variable=libdir zeph)
string(STRIP "${out}" libdir)
run("compile against the install" ${CC} -std=c11 ${extra} ${SOURCE_DIR}/examples/predict.c ${flags}
    -Wl,-rpath,${libdir} -o predict)

# The loader's own report of what it would load, as ldd shows it.
set(ENV{LD_TRACE_LOADED_OBJECTS} 1)
run("loader trace" ./predict)
unset(ENV{LD_TRACE_LOADED_OBJECTS})
if(NOT out MATCHES "libzeph\\.so\\.1 => ${prefix}/${LIBDIR}/libzeph\\.so\\.1")
  message(FATAL_ERROR "the program does not load the installed library:\n${out}")
endif()

run("the installed example" ./predict --max 2 ${MODEL} "We will recieve")
if(NOT out MATCHES "1\\. recieve .*2\\. receive .*autocorrect: receive")
  message(FATAL_ERROR "unexpected output:\n${out}")
endif()

# Against the build tree, without installing: the run path is absolute, so
# the program runs from any folder.
run("compile against the build tree" ${CC} -std=c11 ${extra} -I${SOURCE_DIR}/zeph/include
    ${SOURCE_DIR}/examples/predict.c -L${BUILD_DIR}/zeph -lzeph -Wl,-rpath,${BUILD_DIR}/zeph
    -o predict-build)
file(MAKE_DIRECTORY ${WORK}/other)
execute_process(COMMAND ${elsewhere}/predict-build --max 2 ${MODEL} "We will recieve"
                WORKING_DIRECTORY ${WORK}/other TIMEOUT 120
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "autocorrect: receive")
  message(FATAL_ERROR "the build-tree example failed (${rc}):\n${out}${err}")
endif()
