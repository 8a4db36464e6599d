# The trade window worked with its own keys: a trade handed over from the previous trades, its
# number edited in the field, the main Enter moving on and the keypad Enter loading and submitting.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/TwStory.cpp)
