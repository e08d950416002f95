# Runs the key-text check on good and bad settings, each in a cmake -P child
# (a failed check stops its CMake run), and fails when a verdict is wrong or
# when a rejected value shows up in the message.
set(good
  "bG1tNSVVYXJ3MDpjeUNkdGhAeFZJ"   # 21 ASCII bytes, no padding
  "w6nDqcOpw6nDqcOpw6nDqcOpw6k="   # 20 bytes: "é" ten times
  "4pyT4pyT4pyT4pyT4pyT4pyTYQ=="   # 19 bytes: "✓" six times and "a"
)
set(bad
  "4pyT4pyT4pyT4pyT4pyT4pyTww=="    # decoding ends inside a character
  "bG1tNSVVYXJ3MDpjeUNkdGhAeFZ"     # 27 characters
  "bG1tNSVVYXJ3MDpjeUNkdGhAeFZJQ"   # 29 characters
  "bG1tNSVVYXJ3MDpjeUNkdGhAeFZ-"    # outside the alphabet
  "bG1tNSVVYXJ3MDpj eUNkdGhAeFZ"    # space
  "bG1tNSVVYXJ3MDpjeUNkdGhAeF=J"    # padding inside
  "w6nDqcOpw6nDqcOpw6nDqcOpw6l="    # unused bits set
  "7aCA7aCA7aCA7aCA7aCA7aCA7aCA"    # surrogates U+D800
  "wIDAgMCAwIDAgMCAwIDAgMCAwIDA"    # overlong forms
  ""
)

set(failures "")
foreach(verdict good bad)
  foreach(value IN LISTS ${verdict})
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/key_probe.cmake
      "include(\"${KEY_TEXT_CMAKE}\")\nset(PROBE_KEY \"${value}\")\nquillora_check_key_text(PROBE_KEY)\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/key_probe.cmake
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(verdict STREQUAL "good" AND NOT rc EQUAL 0)
      list(APPEND failures "rejected a good key text: ${err}")
    elseif(verdict STREQUAL "bad" AND rc EQUAL 0)
      list(APPEND failures "accepted bad key text #${value}#")
    endif()
    if(NOT value STREQUAL "" AND ("${out}${err}" MATCHES "${value}"))
      list(APPEND failures "the message shows the value")
    endif()
  endforeach()
endforeach()
file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/key_probe.cmake)
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
