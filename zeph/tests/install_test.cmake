# libzeph used the way a C programmer uses an installed library:
#
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<project> -DWORK=<scratch>
#         -DLIBDIR=<lib folder under the prefix> -DINCLUDEDIR=<header folder>
#         -DCC=<C compiler> -DPKG_CONFIG=<pkg-config> -DMODEL=<sample model>
#         -DGENERATOR=<CMake generator> -DMAKE_PROGRAM=<its build tool>
#         [-DEXTRA_FLAGS=<flags>] [-DREAD_ONLY=ON] -P install_test.cmake
#
# Installs the build into scratch prefixes as users and packagers name them
# (relative to the working folder, with a space and a "#", "/" staged through
# DESTDIR) and checks what pkg-config gives for each. The example
# (examples/predict.c) is compiled in another folder with those flags, by hand
# and by a CMake project through pkg_check_modules, and run there on the
# sample model: it must load the installed library and print candidates. Then
# the same program is compiled against the build tree without installing,
# with the run path the README gives, and run from another folder.
# EXTRA_FLAGS are the link flags that a program loading the build's
# sanitized library needs (its sanitizer runtimes).
#
# With READ_ONLY set, the install is run instead by a user who can only read
# the build tree (run as root, as the unprivileged user nobody); it must
# succeed and write nothing there. Without root the case prints "not run".
cmake_minimum_required(VERSION 3.25)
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

# expect_installed(<root>): the five files of the install under <root>.
function(expect_installed root)
  foreach(expected ${LIBDIR}/libzeph.so.1.0.0 ${LIBDIR}/libzeph.so.1 ${LIBDIR}/libzeph.so
                   ${INCLUDEDIR}/zeph.h ${LIBDIR}/pkgconfig/zeph.pc)
    if(NOT EXISTS "${root}/${expected}")
      file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
      message(FATAL_ERROR "the install under ${root} holds no ${expected}: ${installed}")
    endif()
  endforeach()
endfunction()

# expect_pkg_config(<pc folder> <prefix>): pkg-config's flags and folders for
# zeph.pc in <pc folder> name <prefix>, read back as a shell or CMake reads
# them (backslash escapes undone).
function(expect_pkg_config pc_dir prefix)
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  # Also -I/include and -L/lib for the prefix "/", which pkg-config would
  # otherwise leave out as the system's own.
  set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
  set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
  string(REGEX REPLACE "/$" "" p "${prefix}")
  run("pkg-config" ${PKG_CONFIG} --cflags --libs zeph)
  string(STRIP "${out}" raw)
  separate_arguments(flags UNIX_COMMAND "${raw}")
  if(NOT flags STREQUAL "-I${p}/${INCLUDEDIR};-L${p}/${LIBDIR};-lzeph")
    message(FATAL_ERROR "pkg-config does not name the prefix ${prefix}: ${raw}")
  endif()
  foreach(var libdir includedir)
    string(TOUPPER ${var} dir)
    run("pkg-config ${var}" ${PKG_CONFIG} --variable=${var} zeph)
    string(STRIP "${out}" raw)
    separate_arguments(value UNIX_COMMAND "${raw}")
    if(NOT value STREQUAL "${p}/${${dir}}")
      message(FATAL_ERROR "pkg-config's ${var} is not ${p}/${${dir}}: ${raw}")
    endif()
  endforeach()
  set(flags "${flags}" PARENT_SCOPE)
endfunction()

# expect_runs(<program> <installed lib folder>): the program loads the
# installed library (the loader's own report, as ldd shows it) and predicts.
function(expect_runs program libdir)
  set(ENV{LD_TRACE_LOADED_OBJECTS} 1)
  run("loader trace" ${program})
  unset(ENV{LD_TRACE_LOADED_OBJECTS})
  string(FIND "${out}" "libzeph.so.1 => ${libdir}/libzeph.so.1 " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${program} does not load the library in ${libdir}:\n${out}")
  endif()
  run("${program}" ${program} --max 2 ${MODEL} "We will recieve")
  if(NOT out MATCHES "1\\. recieve .*2\\. receive .*autocorrect: receive")
    message(FATAL_ERROR "unexpected output of ${program}:\n${out}")
  endif()
endfunction()

if(READ_ONLY)
  # The build tree belongs to root; nobody may read it but not write it.
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_program(SETPRIV setpriv)
  if(NOT uid STREQUAL "0" OR NOT SETPRIV)
    message("not run: installing as another user needs root and setpriv")
    return()
  endif()
  set(as_nobody ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups --)
  execute_process(COMMAND ${as_nobody} test -r ${BUILD_DIR}/cmake_install.cmake RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message("not run: user nobody cannot read the build tree ${BUILD_DIR}")
    return()
  endif()
  file(CHMOD ${WORK} ${elsewhere} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  # Any write into the build tree would fail the install.
  run("install as nobody" ${as_nobody} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ../prefix)
  expect_installed(${WORK}/prefix)
  expect_pkg_config(${WORK}/prefix/${LIBDIR}/pkgconfig ${WORK}/prefix)
  return()
endif()

# The prefixes: relative to the installer's folder (zeph.pc must still name
# it absolute), and with a space and a "#" (written escaped in zeph.pc).
foreach(row "../prefix|${WORK}/prefix" "${WORK}/with space/pre#fix|${WORK}/with space/pre#fix")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 given)
  list(GET row 1 prefix)
  run("install into ${given}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${given})
  expect_installed(${prefix})
  expect_pkg_config(${prefix}/${LIBDIR}/pkgconfig ${prefix})
  file(REMOVE ${elsewhere}/predict)
  run("compile against ${prefix}" ${CC} -std=c11 ${extra} ${SOURCE_DIR}/examples/predict.c ${flags}
      -Wl,-rpath,${prefix}/${LIBDIR} -o predict)
  expect_runs(./predict ${prefix}/${LIBDIR})
endforeach()

# The same prefix through a CMake project of the user's, with the imported
# target of pkg_check_modules (which checks that its include folder exists).
file(MAKE_DIRECTORY ${WORK}/cmake-user)
file(COPY_FILE ${SOURCE_DIR}/examples/predict.c ${WORK}/cmake-user/predict.c)
file(WRITE ${WORK}/cmake-user/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(zeph_user C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEPH REQUIRED IMPORTED_TARGET zeph)
add_executable(predict predict.c)
separate_arguments(extra UNIX_COMMAND "${EXTRA}")
target_link_options(predict PRIVATE ${extra})
target_link_libraries(predict PRIVATE PkgConfig::ZEPH)
set_target_properties(predict PROPERTIES C_STANDARD 11)
]=])
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
run("configure a CMake project against ${prefix}" ${CMAKE_COMMAND} -S ${WORK}/cmake-user
    -B ${WORK}/cmake-user/build -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -DCMAKE_C_COMPILER=${CC} "-DEXTRA=${EXTRA_FLAGS}")
run("build a CMake project against ${prefix}" ${CMAKE_COMMAND} --build ${WORK}/cmake-user/build)
expect_runs(${WORK}/cmake-user/build/predict ${prefix}/${LIBDIR})

# "/" staged through DESTDIR, as a package build does: zeph.pc must name "/",
# not the folder that the installer stood in.
run("install into / through DESTDIR" ${CMAKE_COMMAND} -E env DESTDIR=stage
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /)
expect_installed(${elsewhere}/stage)
expect_pkg_config(${elsewhere}/stage/${LIBDIR}/pkgconfig /)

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
