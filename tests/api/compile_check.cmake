# Compiles one source with one compiler (syntax only) and checks the outcome.
#   cmake -DCOMPILER=... -DSOURCE=... -DINCLUDE=... [-DDEFINE=NAME] -DEXPECT=pass|fail -P compile_check.cmake
# A failure must name the conflicting declaration, so a source broken for another reason
# does not pass as the expected refusal.
set(args -std=c++17 -fsyntax-only -Wall -Wextra -Werror "-I${INCLUDE}")
if(DEFINE)
  list(APPEND args "-D${DEFINE}")
endif()
execute_process(COMMAND "${COMPILER}" ${args} "${SOURCE}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "pass")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${COMPILER} refused ${SOURCE}:\n${err}")
  endif()
else()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${COMPILER} accepted ${SOURCE} with ${DEFINE}; it must refuse it")
  endif()
  if(NOT err MATCHES "conflicts with a previous declaration|conflicts with a declaration|target of using declaration conflicts|conflicts with target of using declaration")
    message(FATAL_ERROR "${COMPILER} refused ${SOURCE} with ${DEFINE}, but not for the conflicting declaration:\n${err}")
  endif()
endif()
