# The capital market's ticker after a restart with the same folder: what the first run saved
# brings the strip back on view and scrolling the demo's trades.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/TickerRestartStory.cpp)
