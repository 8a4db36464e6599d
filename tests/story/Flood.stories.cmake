# The market's open: the same broadcasts sent slowly and as a burst leave the market watch, market
# by price and the ticker showing the same figures.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/FloodStory.cpp)
