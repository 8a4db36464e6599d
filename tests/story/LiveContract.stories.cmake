# The live contract: every window that shows a contract's figures, opened on a capital-market row
# and a lending row, shows the figures the market watch row shows.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/LiveContractStory.cpp)
