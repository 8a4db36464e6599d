# The inquiry windows: the outstanding orders' keys and its print preview, and the status texts
# of previous trades, outstanding orders and order status.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/InqStory.cpp)
