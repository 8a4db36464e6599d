# The capital market's log-off alone ends its auction windows; the lending desk stays.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/AuctionLogOffStory.cpp)
