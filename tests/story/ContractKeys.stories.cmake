# F9 and F3 on the market watch's rows with both markets signed on: the snap quote on a lending
# row, the outstanding orders on a capital-market row.
target_sources(kz_story_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ContractKeysStory.cpp)
