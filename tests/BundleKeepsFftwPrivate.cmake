# The bundle carries its own FFTW: it must neither need the shared library nor
# export or import any FFTW symbol, or it would share a planner with other
# plug-ins in the host process.
# Usage: cmake -DREADELF=... -DBUNDLE=... -P BundleKeepsFftwPrivate.cmake
execute_process(COMMAND ${READELF} -W --dynamic --dyn-syms ${BUNDLE}
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${BUNDLE}")
endif()
string(REGEX MATCHALL "[^\n]*fftw[^\n]*" lines "${dynamic}")
if(lines)
  list(JOIN lines "\n" text)
  message(FATAL_ERROR "FFTW is visible in the bundle's dynamic section:\n${text}")
endif()

# And it is in there, just local.
execute_process(COMMAND ${READELF} -W --syms ${BUNDLE} OUTPUT_VARIABLE symbols)
if(NOT symbols MATCHES "LOCAL[^\n]*fftwf_execute_dft_r2c")
  message(FATAL_ERROR "FFTW is not linked into the bundle")
endif()
