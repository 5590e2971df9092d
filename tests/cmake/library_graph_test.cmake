# The library graph checks on small graphs, one row per case:
#   cmake -P tests/cmake/library_graph_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/library_graph.cmake)

# Runs both checks on a graph "node:peer,peer;node:..." and compares them with
# the expected cycle and upward link ("" for none).
function(check_graph name graph order expected_cycle expected_upward)
  set(nodes "")
  foreach(entry ${graph})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 node)
    list(APPEND nodes ${node})
    set(vesk_graph_${node} "")
    list(LENGTH parts count)
    if(count GREATER 1)
      list(GET parts 1 peers)
      string(REPLACE "," ";" peers "${peers}")
      set(vesk_graph_${node} ${peers})
    endif()
  endforeach()
  vesk_graph_find_cycle(cycle ${nodes})
  vesk_graph_find_upward_link(upward "${order}" ${nodes})
  if(NOT cycle STREQUAL expected_cycle OR NOT upward STREQUAL expected_upward)
    message(SEND_ERROR "${name}: cycle \"${cycle}\" (expected \"${expected_cycle}\"), "
                       "upward link \"${upward}\" (expected \"${expected_upward}\")")
  endif()
endfunction()

set(order core platform render shell)
check_graph("the tree's graph" "core:SDL2,dl;platform:core,SDL2;render:platform,core" "${order}" "" "")
check_graph("render and platform linking each other"
            "core;platform:core,render;render:platform,core" "${order}"
            "platform -> render -> platform" "platform -> render")
check_graph("a library linking itself" "core;platform:platform" "${order}" "platform -> platform" "platform -> platform")
check_graph("a cycle of three off a branch"
            "core;platform:core;render:platform,shell;shell:extra;extra:render" "${order}"
            "render -> shell -> extra -> render" "render -> shell")
check_graph("an upward link without a cycle" "core:platform;platform" "${order}" "" "core -> platform")
check_graph("a diamond is no cycle" "core;platform:core;render:platform,core;shell:render,platform,core" "${order}" "" "")
check_graph("a library outside the order" "core;tool:core,render;render:core" "${order}" "" "")
