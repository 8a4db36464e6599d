# The market watch keeps the arrow keys after F4 and Esc, Ctrl+I and a ticker switched on; the
# standing windows stay inside the frame at 1024x768 and follow its size; a ticker switched off
# gives its room back.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/KeysLayoutStory.cpp)
