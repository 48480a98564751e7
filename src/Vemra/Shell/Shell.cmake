# Build-time settings of the application shell, applied to the library that
# holds src/Vemra/Shell by vemra_shell_configure(<target>).
#
#  VEMRA_AUTOMATION       compiles the automation channel (Shell/Automation) into
#                         the application. Test and benchmark builds only:
#                         scripts/test.sh turns it on, scripts/run.sh off.
#  VEMRA_UPDATE_FEED_URL  the HTTPS address of the version feed that "Check for
#                         Updates…" reads. Empty by default: the command stays
#                         disabled.
option(VEMRA_AUTOMATION "Compile the test automation channel into the application (never in a shipped build)" OFF)
set(VEMRA_UPDATE_FEED_URL "$ENV{VEMRA_UPDATE_FEED_URL}" CACHE STRING "Version feed of the update check (HTTPS; empty: no update check)")
set(VEMRA_SHELL_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(vemra_shell_configure target)
  configure_file("${VEMRA_SHELL_DIR}/UpdateFeed.h.in"
    "${CMAKE_CURRENT_BINARY_DIR}/generated/Vemra/Shell/UpdateFeed.h" @ONLY)
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")
  if(VEMRA_AUTOMATION)
    target_compile_definitions(${target} PUBLIC VEMRA_AUTOMATION=1)
    target_link_libraries(${target} PUBLIC Qt6::Test)
  endif()
endfunction()
