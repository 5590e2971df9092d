# Script mode: fails when a library folder includes a header of a folder
# above it in the subsystem order (platform including render/..., say).
#   cmake -DVESK_SOURCE_DIR=<tree> -P cmake/check_includes.cmake
include(${CMAKE_CURRENT_LIST_DIR}/library_order.cmake)

set(violations "")
foreach(folder ${vesk_library_folders})
  list(FIND vesk_library_folders ${folder} rank)
  file(GLOB_RECURSE files ${VESK_SOURCE_DIR}/${folder}/*.h ${VESK_SOURCE_DIR}/${folder}/*.cpp ${VESK_SOURCE_DIR}/${folder}/*.def)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" path "${line}")
      # The folder the header lives in: the longest folder of the order that
      # is a prefix of its path.
      set(target_rank -1)
      set(target_length 0)
      foreach(other ${vesk_library_folders})
        string(LENGTH "${other}/" length)
        string(SUBSTRING "${path}" 0 ${length} head)
        if(head STREQUAL "${other}/" AND length GREATER target_length)
          list(FIND vesk_library_folders ${other} target_rank)
          set(target_length ${length})
        endif()
      endforeach()
      if(target_rank GREATER rank)
        file(RELATIVE_PATH shown ${VESK_SOURCE_DIR} ${file})
        list(APPEND violations "${shown} includes ${path}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Headers included against the subsystem order:\n  ${text}")
endif()
message(STATUS "Every library folder includes only its own and lower folders' headers.")
