# Test sources built on Linux and, cross-built, run under Wine (tests/windows); relative
# to tests/.
set(TM60_SERIAL_TEST_SOURCES serial/serial_port_test.cpp serial/serial_line_test.cpp)
set(TM60_SHELL_TEST_SOURCES shell/main_window_test.cpp shell/device_handlers_test.cpp
    shell/auto_search_test.cpp shell/splash_test.cpp shell/bad_input_test.cpp
    shell/controls_test.cpp shell/language_test.cpp shell/window_place_test.cpp)
# Without Qt: the test support of tm60ctl, serve and the simulator, and the tests of the
# protocol library and of tm60ctl; also built for arm64 and run under qemu (tests/arm64).
set(TM60_TEST_SUPPORT_SOURCES support/pty_pair.h support/pty_pair.cpp support/sim_process.h
    support/sim_process.cpp support/child_spawn.h support/process_stats.h
    support/process_stats.cpp support/line_emulator.h support/line_emulator.cpp
    support/line_setting_linux.cpp)
set(TM60_PROTOCOL_TEST_SOURCES protocol/reads_test.cpp protocol/writes_test.cpp
    protocol/register_table_test.cpp protocol/request_test.cpp protocol/ranges_test.cpp)
set(TM60_CLI_TEST_SOURCES cli/tm60ctl_test.cpp cli/values_test.cpp cli/scan_watch_test.cpp
    cli/ctl_frames_test.cpp cli/ctl_run.h cli/ctl_run.cpp cli/output_test.cpp
    cli/schedule_test.cpp cli/firmware_codes_test.cpp cli/line_test.cpp
    cli/line_timing_test.cpp cli/late_answer_test.cpp cli/module_identity_test.cpp
    cli/provision_test.cpp support/ctl_child.h)
set(TM60_SERVE_SUPPORT_SOURCES support/http_get.h support/http_get.cpp support/serve_process.h
    support/serve_process.cpp support/child_spawn.h support/metrics_text.h
    support/metrics_text.cpp)
