# Order entry: a market order under a value limit, a debarred client, a quick cancellation for a
# client account, and the books a lending-only user is offered.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/OeStory.cpp)
