# Limits, online backup and the full message window through the real program.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/LimStory.cpp)
