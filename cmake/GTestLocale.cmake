# Makes one locale of the C library below the build folder, for the tests
# that run under a locale other than the user's:
#   cmake -DLOCALEDEF=<program> -DLOCALE=de_DE -DOUTPUT=<folder>/de_DE.UTF-8 -P GTestLocale.cmake
# localedef reports warnings of the locale sources through its exit code, so
# the locale counts as made when its files are there.
execute_process(COMMAND ${LOCALEDEF} -i ${LOCALE} -f UTF-8 ${OUTPUT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT EXISTS ${OUTPUT}/LC_NUMERIC OR NOT EXISTS ${OUTPUT}/LC_CTYPE)
  message(FATAL_ERROR "localedef could not make ${LOCALE}.UTF-8 (exit ${result}):\n${output}")
endif()
