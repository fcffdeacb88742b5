# One short fuzzing run: replays the saved regressions, then fuzzes from a fresh copy of the
# seeds for SECONDS. Fails on any crash, leak, timeout or sanitizer report.
# cmake -DFUZZER=... -DSEEDS=dir -DREGRESSIONS=dir -DWORK=dir -DMAX_LEN=n -DSECONDS=n -P smoke_run.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(GLOB seeds ${SEEDS}/*)
if(seeds)
  file(COPY ${seeds} DESTINATION ${WORK}/corpus)
endif()

set(options -timeout=5 -rss_limit_mb=2048 -max_len=${MAX_LEN} -artifact_prefix=${WORK}/artifacts/)

file(GLOB regressions ${REGRESSIONS}/*)
if(regressions)
  # Files, not a corpus: each runs once and the fuzzer stops.
  execute_process(COMMAND ${FUZZER} ${options} ${regressions} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "a saved regression input fails again (exit ${rc})")
  endif()
endif()

execute_process(COMMAND ${FUZZER} ${options} -max_total_time=${SECONDS} -print_final_stats=1
                        ${WORK}/corpus
                RESULT_VARIABLE rc)
file(GLOB findings ${WORK}/artifacts/*)
if(NOT rc EQUAL 0 OR findings)
  message(FATAL_ERROR "fuzzing found a fault (exit ${rc}): ${findings}")
endif()
