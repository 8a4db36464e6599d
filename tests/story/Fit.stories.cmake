# Every window of the command table shows its whole text at two screen sizes, the windows that
# show a page with a full page of the demo's data, and the managers' windows; also makes the
# gallery of docs/windows/ (KZ_STORY_SCREENSHOT_DIR).
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/FitStory.cpp)
