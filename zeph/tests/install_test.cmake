# libzeph used the way a C programmer uses an installed library:
#
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<project> -DWORK=<scratch>
#         -DLIBDIR=<lib folder under the prefix> -DINCLUDEDIR=<header folder>
#         -DCC=<C compiler> -DPKG_CONFIG=<pkg-config> -DMODEL=<sample model>
#         -DGENERATOR=<CMake generator> -DMAKE_PROGRAM=<its build tool>
#         [-DEXTRA_FLAGS=<flags>] [-DREAD_ONLY=ON] -P install_test.cmake
#
# Installs the build into scratch prefixes as users and packagers name them
# (relative to the working folder, with a space and a "#", with quotes and a
# tab, "/" and a relative prefix staged through DESTDIR, ".." after a link)
# and checks what pkg-config gives for each, read by a shell's eval and as
# CMake reads it, and the install manifest of the staged ones. Folders are
# compared as the file system sees them, so that a build tree reached through
# a link passes. The example (examples/predict.c) is compiled in another
# folder with those flags, by hand and by a CMake project through
# pkg_check_modules, and run there on the sample model: it must load the
# installed library and print candidates. A prefix that zeph.pc cannot carry
# must stop the install before anything is installed. Then the same program
# is compiled against the build tree without installing, with the run path
# the README gives, and run from another folder.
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

# expect_same_folder(<what> <path> <expected>): both name one folder, as the
# file system sees them (a build tree behind a link, "/lib" a link to
# "/usr/lib"); a folder that does not exist here (a staged "/") by its text.
function(expect_same_folder what path expected)
  file(REAL_PATH "${path}" real)
  file(REAL_PATH "${expected}" expected_real)
  if(NOT real STREQUAL expected_real)
    message(FATAL_ERROR "${what} names ${path}, not ${expected}")
  endif()
endfunction()

# pc_variable(<var> <name>): zeph.pc's variable <name> as pkg-config gives
# it, read back as a shell reads it (backslash escapes undone).
function(pc_variable var name)
  run("pkg-config ${name}" ${PKG_CONFIG} --variable=${name} zeph)
  string(STRIP "${out}" raw)
  separate_arguments(value UNIX_COMMAND "${raw}")
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# expect_pkg_config(<pc folder> <prefix>): pkg-config's flags and folders for
# zeph.pc in <pc folder> name <prefix>, read back as CMake reads them and as
# a shell's eval does (backslash escapes undone).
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
  list(LENGTH flags n)
  if(NOT n EQUAL 3 OR NOT flags MATCHES "^-I([^;]*);-L([^;]*);-lzeph$")
    message(FATAL_ERROR "pkg-config does not name the prefix ${prefix}: ${raw}")
  endif()
  expect_same_folder("pkg-config's -I" "${CMAKE_MATCH_1}" "${p}/${INCLUDEDIR}")
  expect_same_folder("pkg-config's -L" "${CMAKE_MATCH_2}" "${p}/${LIBDIR}")
  run("a shell's eval of pkg-config" sh -c
      [[eval "set -- $("$0" --cflags --libs zeph)" && printf '%s\n' "$@"]] ${PKG_CONFIG})
  string(JOIN "\n" expected ${flags})
  if(NOT out STREQUAL "${expected}\n")
    message(FATAL_ERROR "a shell reads pkg-config's flags for ${prefix} otherwise:\n${out}")
  endif()
  foreach(var libdir includedir)
    string(TOUPPER ${var} dir)
    pc_variable(value ${var})
    expect_same_folder("pkg-config's ${var}" "${value}" "${p}/${${dir}}")
  endforeach()
  set(flags "${flags}" PARENT_SCOPE)
endfunction()

# expect_prefix_text(<pc folder> <text>): zeph.pc's prefix is spelt <text>.
function(expect_prefix_text pc_dir text)
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  pc_variable(value prefix)
  if(NOT value STREQUAL text)
    message(FATAL_ERROR "zeph.pc in ${pc_dir} names the prefix ${value}, not ${text}")
  endif()
endfunction()

# expect_manifest(<entries>...): install_manifest.txt of the last install
# lists exactly these files, as CMake lists them (without DESTDIR).
function(expect_manifest)
  file(STRINGS ${BUILD_DIR}/install_manifest.txt listed)
  if(NOT listed STREQUAL ARGN)
    message(FATAL_ERROR "install_manifest.txt lists\n${listed}\nnot\n${ARGN}")
  endif()
endfunction()

# expect_runs(<program> <installed lib folder>): the program loads the
# installed library (the loader's own report, as ldd shows it) and predicts.
function(expect_runs program libdir)
  set(ENV{LD_TRACE_LOADED_OBJECTS} 1)
  run("loader trace" ${program})
  unset(ENV{LD_TRACE_LOADED_OBJECTS})
  if(NOT out MATCHES "libzeph\\.so\\.1 => ([^\n]*)/libzeph\\.so\\.1 \\(")
    message(FATAL_ERROR "${program} does not load the library in ${libdir}:\n${out}")
  endif()
  expect_same_folder("${program}'s libzeph" "${CMAKE_MATCH_1}" "${libdir}")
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
  # The install reads the build tree and the sources (the header, its
  # scripts); either may lie in a folder that only root can enter.
  foreach(needed ${BUILD_DIR}/cmake_install.cmake ${SOURCE_DIR}/zeph/include/zeph.h)
    execute_process(COMMAND ${as_nobody} test -r ${needed} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message("not run: user nobody cannot read ${needed}")
      return()
    endif()
  endforeach()
  file(CHMOD ${WORK} ${elsewhere} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  # Any write into the build tree would fail the install.
  run("install as nobody" ${as_nobody} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ../prefix)
  expect_installed(${WORK}/prefix)
  expect_pkg_config(${WORK}/prefix/${LIBDIR}/pkgconfig ${WORK}/prefix)
  return()
endif()

# use_installed(<prefix> <tag>): the example compiled by hand with
# pkg-config's flags (from expect_pkg_config) and, with <tag> set, by a CMake
# project of the user's in cmake-<tag>/ through the imported target of
# pkg_check_modules (which checks that its include folder exists); each must
# load the library installed under <prefix> and predict.
file(WRITE ${WORK}/cmake-user.txt [=[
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
function(use_installed prefix tag)
  file(REMOVE ${elsewhere}/predict)
  run("compile against ${prefix}" ${CC} -std=c11 ${extra} ${SOURCE_DIR}/examples/predict.c ${flags}
      -Wl,-rpath,${prefix}/${LIBDIR} -o predict)
  expect_runs(./predict ${prefix}/${LIBDIR})
  if(tag STREQUAL "")
    return()
  endif()
  set(project ${WORK}/cmake-${tag})
  file(MAKE_DIRECTORY ${project})
  file(COPY_FILE ${SOURCE_DIR}/examples/predict.c ${project}/predict.c)
  file(COPY_FILE ${WORK}/cmake-user.txt ${project}/CMakeLists.txt)
  set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
  run("configure a CMake project against ${prefix}" ${CMAKE_COMMAND} -S ${project}
      -B ${project}/build -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
      -DCMAKE_C_COMPILER=${CC} "-DEXTRA=${EXTRA_FLAGS}")
  run("build a CMake project against ${prefix}" ${CMAKE_COMMAND} --build ${project}/build)
  expect_runs(${project}/build/predict ${prefix}/${LIBDIR})
endfunction()

# The prefixes, given as <--prefix>|<where the files go>|<CMake project tag>:
# relative to the installer's folder (zeph.pc must still name it absolute),
# with a space and a "#", and with both quotes and a tab (all written escaped
# in zeph.pc).
foreach(row "../prefix|${WORK}/prefix|"
            "${WORK}/with space/pre#fix|${WORK}/with space/pre#fix|space"
            "${WORK}/it's a \"quoted\"\tname|${WORK}/it's a \"quoted\"\tname|quoted")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 given)
  list(GET row 1 prefix)
  list(GET row 2 tag)
  run("install into ${given}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${given})
  expect_installed(${prefix})
  expect_pkg_config(${prefix}/${LIBDIR}/pkgconfig ${prefix})
  use_installed(${prefix} "${tag}")
endforeach()

# The files of an install under <prefix>, as the manifest lists them.
function(manifest_of var prefix)
  set(${var} ${prefix}/${LIBDIR}/libzeph.so.1.0.0 ${prefix}/${LIBDIR}/libzeph.so.1
      ${prefix}/${LIBDIR}/libzeph.so ${prefix}/${INCLUDEDIR}/zeph.h
      ${prefix}/${LIBDIR}/pkgconfig/zeph.pc PARENT_SCOPE)
endfunction()

# "/" staged through DESTDIR, as a package build does: zeph.pc must name "/",
# not the folder that the installer stood in, and the manifest lists it as
# it lists the library, without the stage.
run("install into / through DESTDIR" ${CMAKE_COMMAND} -E env DESTDIR=stage
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /)
expect_installed(${elsewhere}/stage)
expect_pkg_config(${elsewhere}/stage/${LIBDIR}/pkgconfig /)
manifest_of(files "")
expect_manifest(${files})

# A relative prefix through DESTDIR: CMake takes the prefix from the working
# folder and puts the stage in front; zeph.pc lies beside the library and
# names that absolute folder.
file(REAL_PATH ${elsewhere} here)
run("install into rel/pfx through DESTDIR" ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/st
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix rel/pfx)
expect_installed(${WORK}/st${here}/rel/pfx)
expect_prefix_text(${WORK}/st${here}/rel/pfx/${LIBDIR}/pkgconfig ${here}/rel/pfx)
manifest_of(files ${here}/rel/pfx)
expect_manifest(${files})

# ".." after a link goes where the system takes it, to the parent of the
# link's target, and zeph.pc names that folder; a prefix that is itself a
# link keeps the link's name.
file(MAKE_DIRECTORY ${WORK}/linked/deep)
file(CREATE_LINK linked/deep ${WORK}/sx SYMBOLIC)
file(REAL_PATH ${WORK}/linked dd)
string(APPEND dd /dd)
run("install into sx/../dd" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/sx/../dd)
expect_installed(${dd})
expect_prefix_text(${dd}/${LIBDIR}/pkgconfig ${dd})
expect_pkg_config(${dd}/${LIBDIR}/pkgconfig ${dd})
run("install into the link sx" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/sx)
expect_prefix_text(${WORK}/sx/${LIBDIR}/pkgconfig ${WORK}/sx)

# A prefix that zeph.pc cannot carry: the install stops, naming the
# character, before it has made anything under the prefix.
foreach(row "a\nline|a line feed" "a\${x}|\"$\"" "a(b)|\"(\"" "a;b|\";\"")
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" 0 ${bar} name)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${row}" ${bar} -1 named)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix "${WORK}/refused/${name}"
                  WORKING_DIRECTORY ${elsewhere} TIMEOUT 120
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  string(FIND "${err}" " holds ${named}, which zeph.pc cannot carry" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "installing into ${name} gave (${rc}):\n${out}${err}")
  endif()
  if(EXISTS ${WORK}/refused)
    message(FATAL_ERROR "the refused install into ${name} made ${WORK}/refused")
  endif()
endforeach()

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
