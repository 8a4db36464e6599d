# The windows that prove a first trade, read at the fonts they really have: outstanding orders,
# order status, net position and online backup.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/FirstTradeFitStory.cpp)
