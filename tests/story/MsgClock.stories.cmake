# The message window's day of lines and the one clock, after the README's first trade.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/MsgClockStory.cpp)
