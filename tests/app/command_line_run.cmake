# Runs the built window program with --version, --help and an unknown option
# and checks exit codes and output. No display is offered (DISPLAY and
# WAYLAND_DISPLAY empty, the xcb platform asked for): had the program built its
# QApplication first, it would abort instead of answering.
# Usage: cmake -DPROGRAM=... -DVERSION=... -P command_line_run.cmake
set(ENV{DISPLAY} "")
set(ENV{WAYLAND_DISPLAY} "")
set(ENV{QT_QPA_PLATFORM} "xcb")

function(run_case args expected_rc stdout_regex stderr_regex)
  execute_process(COMMAND "${PROGRAM}" ${args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT rc STREQUAL "${expected_rc}")
    message(SEND_ERROR "qx530config ${args}: exit ${rc}, expected ${expected_rc}\nstdout: ${out}\nstderr: ${err}")
  elseif(NOT out MATCHES "${stdout_regex}")
    message(SEND_ERROR "qx530config ${args}: stdout does not match '${stdout_regex}':\n${out}")
  elseif(NOT err MATCHES "${stderr_regex}")
    message(SEND_ERROR "qx530config ${args}: stderr does not match '${stderr_regex}':\n${err}")
  endif()
endfunction()

string(REPLACE "." "\\." version_regex "${VERSION}")
run_case("--version" 0 "^qx530config ${version_regex}\n$" "^$")
run_case("--help" 0 "^Usage: qx530config .*--trace\\[=FILE\\].*--version" "^$")
# The window itself without a display: a clear word and a failure exit, no abort.
set(ENV{XDG_CONFIG_HOME} "${CMAKE_CURRENT_BINARY_DIR}/no-display-config")
run_case("" 1 "^$" "^qx530config: there is no display.*DISPLAY.*qx530ctl")
run_case("--trace" 1 "^$" "no display")
run_case("--x;--help" 2 "^$" "^qx530config: unknown option '--x'\nTry 'qx530config --help'")
