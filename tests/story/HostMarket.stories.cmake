# The demo exchange as one market: the user's own lend against the user's own borrow under
# self-trade prevention, and the modification of a part-traded borrow with the quantity the order
# window fills in.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/HostMarketStory.cpp)
