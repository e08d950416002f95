# The key of the language-data envelope, fixed when the library is built.
#
# ZEPH_ALBUM_KEY must be 32 printable ASCII characters without spaces. It is
# compiled in as four 8-byte constants (album_key_parts.h in the build tree)
# that the library assembles into the key only while it opens an envelope.
set(ZEPH_ALBUM_KEY "Wl9.Kq4-Tz7+Hm2=Vr8_Pb5:Xc3,Nd6!" CACHE STRING
    "Key of the language-data envelope: 32 printable ASCII characters without spaces")

string(LENGTH "${ZEPH_ALBUM_KEY}" _album_key_length)
if(NOT _album_key_length EQUAL 32 OR NOT "${ZEPH_ALBUM_KEY}" MATCHES "^[!-~]+$")
  message(FATAL_ERROR
    "ZEPH_ALBUM_KEY must be exactly 32 printable ASCII characters without spaces "
    "(got ${_album_key_length} characters or a character outside '!' to '~').")
endif()

# Each part as a 64-bit constant whose little-endian bytes are 8 key bytes.
string(HEX "${ZEPH_ALBUM_KEY}" _album_key_hex)
set(_album_key_parts "")
foreach(_part RANGE 3)
  set(_word "")
  foreach(_byte RANGE 7)
    math(EXPR _at "(${_part} * 8 + ${_byte}) * 2")
    string(SUBSTRING "${_album_key_hex}" ${_at} 2 _hex_byte)
    set(_word "${_hex_byte}${_word}")
  endforeach()
  string(APPEND _album_key_parts "inline constexpr std::uint64_t kAlbumKeyPart${_part} = 0x${_word}ULL;\n")
endforeach()

set(ALBUM_KEY_HEADER_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${ALBUM_KEY_HEADER_DIR}/wordloom/album_key_parts.h CONTENT
"// Generated from the ZEPH_ALBUM_KEY build setting. Do not edit.
#ifndef WORDLOOM_ALBUM_KEY_PARTS_H_
#define WORDLOOM_ALBUM_KEY_PARTS_H_
#include <cstdint>
namespace wordloom::album_key_parts {
${_album_key_parts}}  // namespace wordloom::album_key_parts
#endif
")
unset(_album_key_hex)
unset(_album_key_parts)
unset(_word)
