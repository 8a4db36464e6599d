# The index window and the trade ticker after the logon to both markets: the demo's values, on view.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/TickerStory.cpp)
