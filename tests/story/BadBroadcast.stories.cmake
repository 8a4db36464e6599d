# Broadcasts that cannot be read: a burst of damaged datagrams opens no box, is logged, and leaves
# the session signed on and the market watch with the host's prices.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BadBroadcastStory.cpp)
