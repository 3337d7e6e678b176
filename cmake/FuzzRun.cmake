# One reproducible fuzz run (see prm_fuzz): the seeds of CORPUS, then RUNS
# inputs mutated from a fixed seed. New inputs go to SCRATCH/corpus, and an
# input that fails is kept as SCRATCH/crash-..., to become a seed and a test.
foreach(var FUZZER CORPUS SCRATCH RUNS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "FuzzRun.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus)
execute_process(COMMAND ${FUZZER} -seed=1 -runs=${RUNS} -rss_limit_mb=2048 -artifact_prefix=${SCRATCH}/
                        ${SCRATCH}/corpus ${CORPUS}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the input is kept in ${SCRATCH}")
endif()
