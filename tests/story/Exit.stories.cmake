# Leaving the program and its windows: Exit with the snap quote and the security list open ends
# the program; Esc closes them and the order window, the market watch's arrows work again at
# once; Alt+F4 asks to sign off.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ExitStory.cpp)
