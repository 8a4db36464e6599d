# The fuzz targets' entry points, replayed over their seeds and a fixed number of mutations in the
# sanitized test build (ReplayMain.cpp), as CTest entries: the wire's guards are checked on every
# test run without the fuzzer's second build of the program. scripts/fuzz.sh runs the real fuzzer.
set(kz_replay_dir ${PROJECT_SOURCE_DIR}/fuzz)

# The frame reader's log lines and notices go nowhere, as in the fuzzer's build.
add_executable(kz_replay_frame_reader ${kz_replay_dir}/ReplayMain.cpp ${kz_replay_dir}/fuzz_frame_reader.cpp
               ${kz_replay_dir}/QuietHostServices.cpp)
target_link_libraries(kz_replay_frame_reader PRIVATE kz_hostcomm_wire kz_hostcomm_defs kz_core kz_platform)
add_executable(kz_replay_broadcast_unpack ${kz_replay_dir}/ReplayMain.cpp ${kz_replay_dir}/fuzz_broadcast_unpack.cpp)
target_link_libraries(kz_replay_broadcast_unpack PRIVATE kz_hostcomm_wire kz_hostcomm_defs kz_core)
add_test(NAME fuzz_replay_frame_reader
         COMMAND kz_replay_frame_reader 100000 ${kz_replay_dir}/seeds/frame_reader)
add_test(NAME fuzz_replay_broadcast_unpack
         COMMAND kz_replay_broadcast_unpack 400000 ${kz_replay_dir}/seeds/broadcast_unpack)

foreach(t kz_replay_frame_reader kz_replay_broadcast_unpack)
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endforeach()

if(TARGET kz_testhost_lib)
  add_executable(kz_replay_host_seeds ${kz_replay_dir}/make_host_seeds.cpp ${kz_replay_dir}/HostHandlerList.h)
  target_link_libraries(kz_replay_host_seeds PRIVATE kz_testhost_lib kz_hostmsg)
  add_executable(kz_replay_host_handlers ${kz_replay_dir}/ReplayMain.cpp ${kz_replay_dir}/fuzz_host_handlers.cpp
                 ${kz_replay_dir}/HostHandlerList.h)
  target_link_libraries(kz_replay_host_handlers PRIVATE kz_hostmsg kz_ordertrade kz_logon_conversation kz_logon kz_depth
                        kz_tickers kz_marketwatch kz_localdb kz_settings kz_session kz_shell kz_platform Qt6::Widgets)
  target_include_directories(kz_replay_host_handlers PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set(kz_host_seeds ${CMAKE_BINARY_DIR}/replay-seeds/host_handlers)
  add_test(NAME fuzz_replay_host_seeds COMMAND ${CMAKE_COMMAND} -E rm -rf ${kz_host_seeds})
  add_test(NAME fuzz_replay_host_seeds_write COMMAND kz_replay_host_seeds ${kz_host_seeds})
  set_tests_properties(fuzz_replay_host_seeds PROPERTIES FIXTURES_SETUP kz_host_seeds_clean)
  set_tests_properties(fuzz_replay_host_seeds_write PROPERTIES FIXTURES_SETUP kz_host_seeds FIXTURES_REQUIRED kz_host_seeds_clean)
  add_test(NAME fuzz_replay_host_handlers COMMAND kz_replay_host_handlers 10000 ${kz_host_seeds})
  set_tests_properties(fuzz_replay_host_handlers PROPERTIES FIXTURES_REQUIRED kz_host_seeds
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
