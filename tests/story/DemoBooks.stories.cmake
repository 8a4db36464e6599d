# Every book its own: the demo exchange's further books of the capital market on the screen. Market
# by order (F5 on the odd lot's market watch row) shows DEMO00001's odd-lot orders and, asked for
# its second auction, that auction's orders and line; market by price of DEMO00001's regular lot
# and of its retail-debt book shows each book's own figures, side by side.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/DemoBooksStory.cpp)
