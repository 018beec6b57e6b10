# The stack check run on a small tree with planted faults: it fails and names each fault with its
# file and line, and nothing else.
#   cmake -DCHECK=<scripts/checklayout.cmake> -P tests/stackcheck/findsclimbs.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_CURRENT_LIST_DIR}/src -P ${CHECK}
  RESULT_VARIABLE rc ERROR_VARIABLE out OUTPUT_VARIABLE out)
message("${out}")
if(rc EQUAL 0)
  message(FATAL_ERROR "The check passed a tree with climbing includes")
endif()
foreach(expected
    "src/record/climbs.h:3: record includes panel/window.h of panel,"
    "src/record/climbs.h:4: record includes ui_form.h of panel,"
    "src/record/climbs.h:5: record includes panel/window.h of panel,"
    "src/record/climbs.h:6: record includes ../panel/window.h of panel,"
    "src/extra/stray.h: outside the folders of the stack"
    "5 faults in the stack of folders")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The check did not report: ${expected}")
  endif()
endforeach()
