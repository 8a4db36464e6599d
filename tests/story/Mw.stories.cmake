# The market watch row in the real program: F1/F2 take the opposite side's price, and the
# menu's caption entry.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/MwStory.cpp)
