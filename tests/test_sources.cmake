# Test sources built on Linux and, cross-built, run under Wine (tests/windows); relative
# to tests/.
set(TM60_SERIAL_TEST_SOURCES serial/serial_port_test.cpp serial/serial_line_test.cpp)
set(TM60_SHELL_TEST_SOURCES shell/main_window_test.cpp shell/device_handlers_test.cpp
    shell/auto_search_test.cpp shell/splash_test.cpp shell/bad_input_test.cpp
    shell/controls_test.cpp shell/language_test.cpp shell/window_place_test.cpp)
