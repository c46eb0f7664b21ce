add_test([=[ConsoleTest.WritesWrapAfterColumn80]=]  /work/main/build/tests/vedadudu_tests [==[--gtest_filter=ConsoleTest.WritesWrapAfterColumn80]==] --gtest_also_run_disabled_tests)
set_tests_properties([=[ConsoleTest.WritesWrapAfterColumn80]=]  PROPERTIES WORKING_DIRECTORY /work/main/build/tests SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==])
set(  vedadudu_tests_TESTS ConsoleTest.WritesWrapAfterColumn80)
