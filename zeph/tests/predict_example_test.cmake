# Runs the example program (examples/predict.c) on the sample English model
# and checks the exit status and output of each case:
#
#   cmake -DPREDICT=<program> -DMODEL=<sample model> -DWORK=<scratch folder>
#         -P predict_example_test.cmake
#
# A run that succeeds must leave stderr empty, so that a sanitizer's report
# (a leak found at exit) fails it; a run that fails must explain itself on
# stderr and print nothing on stdout.
file(MAKE_DIRECTORY ${WORK})
set(failures 0)

# check(<name> <status> <regex> [INPUT <file>] [STDOUT <regex>] ARGS
# <arguments>...): the regex is matched against stdout when status is 0,
# against stderr otherwise. STDOUT is for a run that fails after showing the
# texts it could: its stdout must match that regex instead of being empty. A
# run that has not ended after a minute (one waiting on a FIFO) fails.
function(check name status regex)
  cmake_parse_arguments(PARSE_ARGV 3 case "" "INPUT;STDOUT" "ARGS")
  if(NOT case_INPUT)
    set(case_INPUT /dev/null)
  endif()
  execute_process(COMMAND ${PREDICT} ${case_ARGS}
                  INPUT_FILE ${case_INPUT} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problem "")
  if(NOT rc STREQUAL status)
    set(problem "exit status ${rc}, not ${status}")
  elseif(status EQUAL 0 AND NOT err STREQUAL "")
    set(problem "stderr not empty")
  elseif(status EQUAL 0 AND NOT out MATCHES "${regex}")
    set(problem "stdout does not match '${regex}'")
  elseif(NOT status EQUAL 0 AND NOT case_STDOUT AND NOT out STREQUAL "")
    set(problem "stdout not empty")
  elseif(case_STDOUT AND NOT out MATCHES "${case_STDOUT}")
    set(problem "stdout does not match '${case_STDOUT}'")
  elseif(NOT status EQUAL 0 AND NOT err MATCHES "${regex}")
    set(problem "stderr does not match '${regex}'")
  endif()
  if(problem)
    message(SEND_ERROR "${name}: ${problem}\n--- stdout:\n${out}--- stderr:\n${err}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

# The sentence of scripts/setup: the misspelt word before the caret is
# corrected and reported as unknown.
check(sentence 0 "autocorrect: receive\n  unknown words: recieve\n"
      ARGS ${MODEL} "We will recieve")
# After a space the n-gram lists offer the next word: in the fortune files
# the sample model is counted from, "It will" is followed by "be" most often.
check(next_word 0 "text: \"It will \"\n   1\\. be \\(rank 5\\)\n" ARGS --max 1 ${MODEL} "It will ")
# Without texts, every line of standard input is a text (a CR before the LF
# is not part of it).
file(WRITE ${WORK}/lines.txt "We will recieve\r\nI beleive\n")
check(stdin_lines 0 "text: \"We will recieve\"\n.*autocorrect: receive\n.*autocorrect: believe\n"
      INPUT ${WORK}/lines.txt ARGS ${MODEL})
# A user word is known: offered as such, not corrected, not unknown.
check(user_word 0 "1\\. recieve \\(rank 0, userword\\)\n.*autocorrect: \\(none\\)\n  unknown words: \\(none\\)\n"
      ARGS --word recieve ${MODEL} "We will recieve")
# A user magnet replaces an unknown typed word; --max bounds the list.
check(user_magnet 0 "2\\. would \\(rank 0, autocorrect, differs\\)\n  autocorrect: would\n"
      ARGS --magnet wd=would --max 2 ${MODEL} "I wd")
# Lines the library joins by line feeds, printed on one line each.
check(note_and_unknown_words 0
      "1\\. their \\(rank 0\\)\n      note: <their> belongs to them; <there> in that place; <they're> they are\n.*  unknown words: beleive, recieve\n$"
      ARGS --max 1 ${MODEL} "We beleive recieve their")
# The model's abbreviations stay whole, even behind a bracket or at the start
# of a sentence (the model lists "E.g." and "I.e." too), and end no
# sentence: "e.g" is not unknown and "this" is not capitalized. A text that
# only looks like one ends its sentence as before.
foreach(case "(e.g. this|this" "E.g. this|this" "Yes. E.g. this|this" "I.e. we|we")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 text)
  list(GET case 1 word)
  check("abbreviation '${text}'" 0
        "1\\. ${word} \\(rank 0\\)\n.*  autocorrect: \\(none\\)\n  unknown words: \\(none\\)\n$"
        ARGS --max 1 ${MODEL} "${text}")
endforeach()
check(not_an_abbreviation 0 "  autocorrect: This\n  unknown words: Xq\\.z\n$"
      ARGS --max 1 ${MODEL} "Xq.z. this")
check(help 0 "^usage: predict " ARGS --help)

# A text that is not valid UTF-8 (a lone byte 0xFF) is named on stderr and
# skipped; the others are shown, and the status says one was skipped. The
# stderr regexes are whole, so that nothing else (a sanitizer's report) gets
# by.
string(ASCII 255 not_utf8)
check(text_not_utf8 3 "^predict: TEXT 2 is not valid UTF-8; skipped\n$"
      STDOUT "^text: \"We will recieve\"\n.*text: \"I beleive\"\n.*autocorrect: believe\n"
      ARGS ${MODEL} "We will recieve" "We ${not_utf8}" "I beleive")
file(WRITE ${WORK}/not-utf8.txt "We ${not_utf8}\nI beleive\n")
check(line_not_utf8 3 "^predict: line 1 of standard input is not valid UTF-8; skipped\n$"
      STDOUT "^text: \"I beleive\"\n.*autocorrect: believe\n"
      INPUT ${WORK}/not-utf8.txt ARGS ${MODEL})
# A NUL byte in a line, which the library would take as the line's end, is
# named the same way; the lines around it are shown. (CMake strings cannot
# hold a NUL: printf writes it.)
execute_process(COMMAND printf "We will recieve\\nI beleive\\000 zorp\\nI beleive\\n"
                OUTPUT_FILE ${WORK}/nul.txt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot write ${WORK}/nul.txt")
endif()
check(line_with_nul 3 "^predict: line 2 of standard input holds a NUL byte; skipped\n$"
      STDOUT "^text: \"We will recieve\"\n.*autocorrect: receive\n.*text: \"I beleive\"\n.*autocorrect: believe\n"
      INPUT ${WORK}/nul.txt ARGS ${MODEL})

file(WRITE ${WORK}/damaged.album "not language data")
check(missing_model 1 "cannot read .*no-such\\.album" ARGS ${WORK}/no-such.album "text")
check(damaged_model 1 "damaged\\.album is not a language model" ARGS ${WORK}/damaged.album "text")
# Only a regular file is read, and nothing else is opened: a device (which
# would never end), a FIFO without a writer (which would never begin) and a
# folder are refused with one line, links followed.
file(REMOVE ${WORK}/fifo ${WORK}/link-to-zero)
execute_process(COMMAND mkfifo ${WORK}/fifo RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make the FIFO ${WORK}/fifo")
endif()
file(CREATE_LINK /dev/zero ${WORK}/link-to-zero SYMBOLIC)
foreach(not_regular /dev/zero /dev/null ${WORK}/fifo ${WORK}/link-to-zero ${WORK})
  check("model_not_regular ${not_regular}" 1 "^predict: MODEL ${not_regular} is not a regular file\n$"
        ARGS ${not_regular} "text")
endforeach()
check(unknown_option 2 "unknown option --bogus" ARGS --bogus ${MODEL} "text")
check(no_model 2 "no MODEL given" ARGS --max 3)
check(missing_value 2 "missing value after --word" ARGS --word)
check(max_above_10 2 "--max is a whole number from 1 to 10, not 11" ARGS --max 11 ${MODEL})
check(max_not_a_number 2 "not 3x" ARGS --max 3x ${MODEL})
check(max_negative 2 "not -1" ARGS --max -1 ${MODEL})
check(variant_3 2 "--variant is 1 or 2, not 3" ARGS --variant 3 ${MODEL})
check(magnet_without_to 2 "--magnet is FROM=TO, not wd" ARGS --magnet wd ${MODEL})

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
