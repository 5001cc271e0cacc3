# vgn_add_test(NAME name SOURCES ... LIBS ... [DATABASE])
# DATABASE tests run on SQLite and, when VGN_TEST_PG_URL is set, on PostgreSQL too.
# Every test may skip for a missing tool or sample folder only through VGN_SKIP_MISSING
# (tests/support/SkipMissing.h), which fails instead under CI.
function(vgn_add_test)
  cmake_parse_arguments(T "DATABASE;WIDGETS" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test testsupport_skip)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QT_QPA_PLATFORM=offscreen")
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
