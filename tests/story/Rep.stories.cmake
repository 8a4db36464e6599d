# Reports: the day's reports asked for at the logon window and received from the demo exchange.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/RepStory.cpp)
