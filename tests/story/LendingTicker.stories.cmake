# The lending market's ticker, shown with Ctrl+Q at the desk of the README's walk-through: the
# demo's lending trades scroll across it, readable above the market watch.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/LendingTickerStory.cpp)
