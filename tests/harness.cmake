# The whole-program test helpers: the sandbox that runs the built program and
# the reader of case and bad-input files. Included by the tests and by the
# fuzz targets, whichever comes first defines the library.
if(NOT TARGET zentrocalc_test_harness)
  add_library(zentrocalc_test_harness STATIC
    ${PROJECT_SOURCE_DIR}/tests/sandbox.cpp
    ${PROJECT_SOURCE_DIR}/tests/case_files.cpp)
  target_include_directories(zentrocalc_test_harness PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(zentrocalc_test_harness PRIVATE ${ZENTROCALC_WARNINGS})
endif()
