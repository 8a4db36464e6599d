# Every window of the command table shows its whole text, at two screen sizes; also makes the
# gallery of docs/windows/ (KZ_STORY_SCREENSHOT_DIR).
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/FitStory.cpp)
