# Log off both markets and on again in one run, then trade.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/RelogonStory.cpp)
