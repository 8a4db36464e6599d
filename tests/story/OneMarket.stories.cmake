# One market on the screen: with the stream held still, every window that shows a contract's
# figures, opened on a capital-market row and a lending row, shows the last broadcast figures;
# the index window and graph show the last index values.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/OneMarketStory.cpp)
